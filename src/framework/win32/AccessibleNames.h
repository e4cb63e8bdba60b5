#pragma once
// The names that screen readers give the controls whose text does not say what they are (a button
// "…"), through the accessibility annotations of oleacc.

#include "framework/DialogTemplate.h"

#include <windows.h>

// Names each control of the dialog that the layout names; harmless where oleacc cannot.
void NameControls(HWND dialog, const DialogTemplate& layout);
// Takes the names away again, before the dialog is destroyed.
void ForgetControlNames(HWND dialog, const DialogTemplate& layout);
