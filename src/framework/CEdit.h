#pragma once
// A single-line edit control; its text is the window text.

#include "framework/CWnd.h"

class CEdit : public CWnd
{
};
