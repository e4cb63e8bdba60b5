// Sees <windows.h> only, so that the names below are user32's own.

#include "framework/win32/User32.h"

#include <shlwapi.h>

int User32MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    return MessageBoxA(owner, text, caption, type);
}

BOOL User32SetWindowText(HWND window, LPCSTR text)
{
    return SetWindowTextA(window, text);
}

int User32GetWindowText(HWND window, LPSTR buffer, int size)
{
    return GetWindowTextA(window, buffer, size);
}

// The length leaves out the ending zero, so a buffer for User32GetWindowText needs one more.
int User32GetWindowTextLength(HWND window)
{
    return GetWindowTextLengthA(window);
}

// The result tells whether the window was disabled before, not whether the call succeeded.
BOOL User32EnableWindow(HWND window, BOOL enable)
{
    return EnableWindow(window, enable);
}

BOOL User32IsWindowEnabled(HWND window)
{
    return IsWindowEnabled(window);
}

BOOL User32IsWindow(HWND window)
{
    return IsWindow(window);
}

HWND User32GetDlgItem(HWND dialog, int id)
{
    return GetDlgItem(dialog, id);
}

int User32GetDlgCtrlID(HWND window)
{
    return GetDlgCtrlID(window);
}

// Returns the window that had the focus before, or null.
HWND User32SetFocus(HWND window)
{
    return SetFocus(window);
}

int User32GetSystemMetrics(int index)
{
    return GetSystemMetrics(index);
}

// Returns only after the window's procedure has handled the message.
LRESULT User32SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageA(window, message, wParam, lParam);
}

// Needs COM initialised on the calling thread.
HRESULT ShellAutoComplete(HWND edit, DWORD flags)
{
    return SHAutoComplete(edit, flags);
}
