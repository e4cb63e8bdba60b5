#pragma once
// What today's desktops offer beyond the dialog manager's controls: progress and attention on
// the task bar, notifications, the hex view, the clipboard, the question for a file to write and
// the files used last. Like the window functions they may be called from any thread; the active
// window backend carries them out, and one that lacks a service refuses quietly.

#include "framework/WindowTypes.h"

#include <span>
#include <string>
#include <vector>

// percent from 0 to 100 on the dialog's task bar entry; a negative one takes it away.
BOOL SetTaskbarProgress(HWND dialog, int percent);
// Whether the user works in the dialog or in a window it owns.
BOOL IsActiveWindow(HWND dialog);
// A desktop notification, and the dialog's task bar entry asking for attention.
void NotifyUser(HWND dialog, LPCSTR title, LPCSTR text);

// The bytes a hex view shows and, where file holds them, the file's bytes it marks them against.
BOOL HexViewSetBytes(HWND view, std::span<const BYTE> chip, std::span<const BYTE> file);
BOOL HexViewSelect(HWND view, int address);
BOOL HexViewGetSelection(HWND view, int* first, int* count);

BOOL SetClipboardText(HWND owner, LPCSTR text);
// The name of a file to write, proposal first; FALSE when the user cancels.
BOOL AskSaveFileName(HWND owner, LPCSTR title, LPCSTR proposal, std::string* path);
// The files used last, newest first, for a file path edit (SHAutoComplete).
void OfferRecentFiles(HWND edit, const std::vector<std::string>& files);
