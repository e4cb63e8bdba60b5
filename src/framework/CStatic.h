#pragma once
// A static text (label, status line) or a group box; its text is the window text.

#include "framework/CWnd.h"

class CStatic : public CWnd
{
};
