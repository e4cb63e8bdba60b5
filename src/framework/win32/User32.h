#pragma once
// user32's own window functions whose names the framework's window functions take over on Windows
// (framework/WindowTypes.h): the win32 backend reaches the real ones through these.

#include <windows.h>

int User32MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL User32SetWindowText(HWND window, LPCSTR text);
int User32GetWindowText(HWND window, LPSTR buffer, int size);
int User32GetWindowTextLength(HWND window);
BOOL User32EnableWindow(HWND window, BOOL enable);
BOOL User32IsWindowEnabled(HWND window);
BOOL User32IsWindow(HWND window);
HWND User32GetDlgItem(HWND dialog, int id);
int User32GetDlgCtrlID(HWND window);
HWND User32SetFocus(HWND window);
int User32GetSystemMetrics(int index);
LRESULT User32SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// shlwapi's path completion in an edit control.
HRESULT ShellAutoComplete(HWND edit, DWORD flags);
