#pragma once
// A Windows message box on Qt: the MB_ buttons and icon, and the ID answer of the button pressed.

#include "platform/Win32Types.h"

class QWidget;

// GUI thread only. Runs the box modally over owner (null: over the whole program).
int RunMessageBox(QWidget* owner, const char* text, const char* caption, UINT type);
