/*
 * Carries the Windows-style calls on raw handles over to the active window backend. Each call asks
 * ActiveBackend anew and keeps no state of its own. The wrappers turn null texts into empty ones
 * and bool into BOOL, while SendMessageA unpacks wParam and lParam by message and shares the text
 * and combo box helpers with them.
 */
#include "framework/WindowFunctions.h"

#include "framework/ComboBoxRules.h"
#include "framework/WindowBackend.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
enum class Match
{
    Exact,
    Prefix
};

// The first item after start that matches, wrapping round; CB_ERR when none does.
int FindComboItem(WindowBackend& backend, HWND combo, int start, const char* text, Match match)
{
    // A refused handle reports a negative count, so it ends here like an empty list.
    const int count = backend.ComboGetCount(combo);
    if (count <= 0 || text == nullptr)
        return CB_ERR;
    // The search begins after start and reaches start itself last: with 5 items and start 2 it
    // visits 3, 4, 0, 1, 2. A start of -1, or one past the end, begins at item 0.
    const int first = start < 0 || start >= count ? 0 : start + 1;
    std::string item;
    for (int step = 0; step < count; ++step)
    {
        const int index = (first + step) % count;
        // An item that cannot be read is passed over and the search goes on.
        if (!backend.ComboGetItemText(combo, index, item))
            continue;
        const bool found =
            match == Match::Exact ? ComboItemEquals(item, text) : ComboItemBeginsWith(item, text);
        if (found)
            return index;
    }
    return CB_ERR;
}

int CopyText(const std::string& text, LPSTR buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    // One place is kept for the terminating zero: "COM12" into a buffer of 4 copies "COM" and
    // returns 3.
    const int count = std::min(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), static_cast<size_t>(count));
    buffer[count] = '\0';
    return count;
}

// The message carries no buffer size, so the caller must provide room for the text and its zero,
// one more than CB_GETLBTEXTLEN returns.
LRESULT ComboItemText(WindowBackend& backend, HWND combo, WPARAM index, LPARAM buffer)
{
    std::string text;
    if (!backend.ComboGetItemText(combo, static_cast<int>(index), text))
        return CB_ERR;
    // With a null buffer only the length is returned.
    if (buffer != 0)
        std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), text.size() + 1);
    return static_cast<LRESULT>(text.size());
}

LRESULT ComboItemTextLength(WindowBackend& backend, HWND combo, WPARAM index)
{
    std::string text;
    if (!backend.ComboGetItemText(combo, static_cast<int>(index), text))
        return CB_ERR;
    return static_cast<LRESULT>(text.size());
}

// Selects by prefix, not by the whole text. When nothing matches, the backend is not called and
// the old selection stays, unlike CB_SETCURSEL with an index out of range, which clears it.
LRESULT SelectComboItem(WindowBackend& backend, HWND combo, int start, const char* text)
{
    const int index = FindComboItem(backend, combo, start, text, Match::Prefix);
    return index == CB_ERR ? CB_ERR : backend.ComboSetCurSel(combo, index);
}
} // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    return ActiveBackend().ShowMessageBox(owner, text != nullptr ? text : "",
                                          caption != nullptr ? caption : "", type);
}

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    return ActiveBackend().SetText(window, text != nullptr ? text : "") ? TRUE : FALSE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int size)
{
    return CopyText(ActiveBackend().GetText(window), buffer, size);
}

int GetWindowTextLengthA(HWND window)
{
    // The full length without the terminating zero, so a buffer for GetWindowTextA needs one more.
    return static_cast<int>(ActiveBackend().GetText(window).size());
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    // The result is the earlier state, not success: FALSE means that the window was enabled
    // before, or that the handle was refused.
    return ActiveBackend().Enable(window, enable != FALSE) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window)
{
    return ActiveBackend().IsEnabled(window) ? TRUE : FALSE;
}

BOOL IsWindow(HWND window)
{
    // A null handle is answered here without asking the backend.
    return window != nullptr && ActiveBackend().IsWindow(window) ? TRUE : FALSE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    return dialog != nullptr ? ActiveBackend().GetControl(dialog, id) : nullptr;
}

int GetDlgCtrlID(HWND window)
{
    return ActiveBackend().GetControlId(window);
}

HWND SetFocus(HWND window)
{
    return ActiveBackend().SetFocus(window);
}

BOOL SHAutoComplete(HWND edit, DWORD flags)
{
    // Without SHACF_FILESYSTEM among the flags the edit is left untouched and the answer is FALSE.
    return (flags & SHACF_FILESYSTEM) != 0 && ActiveBackend().AssistFilePathEdit(edit) ? TRUE : FALSE;
}

int GetSystemMetrics(int index)
{
    return ActiveBackend().GetSystemMetrics(index);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM, LPARAM)
{
    // The message is tested first, so nothing but WM_CLOSE reaches the backend; the two parameters
    // are ignored.
    return message == WM_CLOSE && ActiveBackend().PostCloseRequest(window) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowBackend& backend = ActiveBackend();
    // Just a view of lParam, to be read as a string only in the cases whose message carries one.
    const auto text = reinterpret_cast<const char*>(lParam);
    // Going through the signed type keeps -1 as -1, which CB_SETCURSEL needs for "no selection"
    // and the searches for "from the top".
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (message)
    {
    case WM_SETTEXT:
        return backend.SetText(window, text != nullptr ? text : "") ? TRUE : FALSE;
    case WM_GETTEXT:
        // For WM_GETTEXT wParam is the buffer size, terminating zero included, and lParam the
        // buffer to write to.
        return CopyText(backend.GetText(window), reinterpret_cast<char*>(lParam), index);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(backend.GetText(window).size());
    case BM_GETCHECK:
        return backend.GetCheck(window);
    case BM_SETCHECK:
        backend.SetCheck(window, index);
        return 0;
    case CB_ADDSTRING:
        return backend.ComboAddString(window, text != nullptr ? text : "");
    case CB_RESETCONTENT:
        backend.ComboResetContent(window);
        return 0;
    case CB_GETCOUNT:
        return backend.ComboGetCount(window);
    case CB_GETCURSEL:
        return backend.ComboGetCurSel(window);
    case CB_SETCURSEL:
        return backend.ComboSetCurSel(window, index);
    case CB_GETLBTEXT:
        return ComboItemText(backend, window, wParam, lParam);
    case CB_GETLBTEXTLEN:
        return ComboItemTextLength(backend, window, wParam);
    case CB_FINDSTRINGEXACT:
        // Here wParam is the item to search after, not the one to look at first.
        return FindComboItem(backend, window, index, text, Match::Exact);
    case CB_FINDSTRING:
        return FindComboItem(backend, window, index, text, Match::Prefix);
    case CB_SELECTSTRING:
        return SelectComboItem(backend, window, index, text);
    case PBM_SETPOS:
        return backend.SetProgressPos(window, index) ? TRUE : FALSE;
    case WM_SETICON:
        // Returns the previous icon's handle, so a caller can put it back later; any wParam other
        // than ICON_BIG sets the small icon.
        return reinterpret_cast<LRESULT>(
            backend.SetIcon(window, reinterpret_cast<HICON>(lParam), wParam == ICON_BIG));
    case WM_ICONERASEBKGND:
        backend.EraseIconBackground(window, reinterpret_cast<HDC>(wParam));
        return TRUE;
    default:
        // An unknown message gets 0, which for the combo box messages would read as a valid index
        // or count, so a new message needs its own case.
        return 0;
    }
}
