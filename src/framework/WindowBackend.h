#pragma once
// What a window system must do for the framework. One backend is active at a time.

#include "platform/Win32Types.h"

class WindowBackend
{
public:
    virtual ~WindowBackend() = default;
    virtual int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) = 0;
};

// The active backend; the headless one until a program installs another.
WindowBackend& ActiveBackend();
// Installs a backend (not owned); null restores the headless one.
void SetActiveBackend(WindowBackend* backend);
