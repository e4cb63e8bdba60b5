#pragma once
// The plain window functions that the system code calls on raw window handles. They may be called
// from any thread; the active window backend carries them out.

#include "framework/WindowTypes.h"

#ifndef _WIN32
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONSTOP = MB_ICONERROR;
constexpr UINT MB_ICONHAND = MB_ICONERROR;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDHELP = 9;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
#endif // _WIN32

// Blocks the calling thread until the box is closed; returns the button pressed.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

BOOL SetWindowTextA(HWND window, LPCSTR text);
// Copies at most size - 1 characters and a terminating zero; returns the count copied.
int GetWindowTextA(HWND window, LPSTR buffer, int size);
int GetWindowTextLengthA(HWND window);
// Returns nonzero when the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL IsWindow(HWND window);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
// Returns the window that had the focus.
HWND SetFocus(HWND window);
int GetSystemMetrics(int index);

// Path completion in an edit control, as the shell gives it (flags: SHACF_FILESYSTEM); the Qt
// backend also offers the desktop's file dialog from the control's context menu.
#ifndef _WIN32
constexpr DWORD SHACF_FILESYSTEM = 0x00000001;
#endif
BOOL SHAutoComplete(HWND edit, DWORD flags);

// Posts WM_CLOSE to a dialog from any thread and returns at once: the dialog's GUI thread handles
// it later, inside its modal loop, as the close box; FALSE for any other message or a window that is
// no dialog.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The messages of buttons (BM_GETCHECK, BM_SETCHECK), combo boxes (CB_...), texts
// (WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH), progress bars (PBM_SETPOS), WM_SETICON and
// WM_ICONERASEBKGND (wParam: the paint context). Other messages answer 0.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
