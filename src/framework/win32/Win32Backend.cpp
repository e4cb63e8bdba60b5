#include "framework/win32/Win32Backend.h"

#include "framework/win32/InMemoryTemplate.h"
#include "framework/win32/User32.h"

#include <commctrl.h>
#include <objbase.h>

namespace
{
Win32Backend::Dialog* DialogOfWindow(HWND window)
{
    return reinterpret_cast<Win32Backend::Dialog*>(GetWindowLongPtrW(window, DWLP_USER));
}

// Escape and Enter reach the dialog from IsDialogMessage as WM_COMMAND without a control
// (lParam 0): IDCANCEL for Escape, the default button's id (or IDOK) for Enter.
void OnCommand(Win32Backend::Dialog& dialog, WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (lParam == 0 && id == IDCANCEL)
        dialog.events->OnDialogKey(VK_ESCAPE);
    else if (lParam == 0 && code == BN_CLICKED)
        dialog.events->OnDialogKey(VK_RETURN);
    else if (code == BN_CLICKED || code == CBN_SELCHANGE || code == EN_CHANGE)
        dialog.events->OnControlNotify(id, code);
}

INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
    {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        return FALSE; // the framework sets the focus itself
    }
    Win32Backend::Dialog* dialog = DialogOfWindow(window);
    if (dialog == nullptr || dialog->events == nullptr)
        return FALSE;
    switch (message)
    {
    case WM_COMMAND:
        OnCommand(*dialog, wParam, lParam);
        return TRUE;
    case WM_CLOSE:
        dialog->events->OnCloseRequest();
        return TRUE;
    case WM_PAINT:
        dialog->events->OnPaintRequest();
        return TRUE;
    default:
        return FALSE;
    }
}
} // namespace

Win32Backend::Win32Backend()
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    m_ComInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

Win32Backend::~Win32Backend()
{
    for (const auto& [window, dialog] : m_Dialogs)
    {
        ::DestroyWindow(window);
        delete dialog;
    }
    if (m_ComInitialized)
        CoUninitialize();
}

Win32Backend::Dialog* Win32Backend::Find(HWND dialog)
{
    std::lock_guard lock(m_Mutex);
    const auto found = m_Dialogs.find(dialog);
    return found != m_Dialogs.end() ? found->second : nullptr;
}

HWND Win32Backend::CreateDialogWindow(const DialogTemplate& layout, HWND owner, DialogEvents& events)
{
    const std::vector<WORD> bytes = BuildInMemoryTemplate(layout);
    auto* dialog = new Dialog;
    dialog->events = &events;
    const HWND window =
        CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                   owner, DialogProcedure, reinterpret_cast<LPARAM>(dialog));
    if (window == nullptr)
    {
        delete dialog;
        return nullptr;
    }
    std::lock_guard lock(m_Mutex);
    m_Dialogs[window] = dialog;
    return window;
}

void Win32Backend::ShowDialogWindow(HWND dialog)
{
    ShowWindow(dialog, SW_SHOW);
}

void Win32Backend::DestroyDialogWindow(HWND dialog)
{
    Dialog* state = nullptr;
    {
        std::lock_guard lock(m_Mutex);
        const auto found = m_Dialogs.find(dialog);
        if (found == m_Dialogs.end())
            return;
        state = found->second;
        m_Dialogs.erase(found);
    }
    // No events after this: the dialog procedure finds no state any more.
    SetWindowLongPtrW(dialog, DWLP_USER, 0);
    ::DestroyWindow(dialog);
    delete state;
}

int Win32Backend::RunModalLoop(HWND dialog)
{
    Dialog* state = Find(dialog);
    if (state == nullptr)
        return -1;
    ShowWindow(dialog, SW_SHOW);
    MSG message;
    while (!state->ended.load(std::memory_order_acquire) && GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        if (!IsDialogMessageW(dialog, &message))
        {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return state->result;
}

void Win32Backend::EndModalLoop(HWND dialog, int result)
{
    Dialog* state = Find(dialog);
    if (state == nullptr)
        return;
    state->result = result;
    state->ended.store(true, std::memory_order_release);
    // Wakes GetMessage, so that the loop sees the end.
    PostMessageW(dialog, WM_NULL, 0, 0);
}

bool Win32Backend::PostCloseRequest(HWND dialog)
{
    return Find(dialog) != nullptr && PostMessageW(dialog, WM_CLOSE, 0, 0);
}

bool Win32Backend::IsWindow(HWND window)
{
    return window != nullptr && User32IsWindow(window);
}

HWND Win32Backend::GetControl(HWND dialog, int id)
{
    return dialog != nullptr ? User32GetDlgItem(dialog, id) : nullptr;
}

int Win32Backend::GetControlId(HWND window)
{
    if (window == nullptr || (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) == 0)
        return 0;
    return User32GetDlgCtrlID(window);
}

HWND Win32Backend::GetDialogOf(HWND window)
{
    if (!IsWindow(window))
        return nullptr;
    return (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0 ? GetParent(window) : window;
}

bool Win32Backend::SetText(HWND window, const char* text)
{
    return IsWindow(window) && User32SetWindowText(window, text);
}

std::string Win32Backend::GetText(HWND window)
{
    if (!IsWindow(window))
        return {};
    std::string text(static_cast<size_t>(User32GetWindowTextLength(window)) + 1, '\0');
    text.resize(static_cast<size_t>(User32GetWindowText(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

bool Win32Backend::Enable(HWND window, bool enable)
{
    return IsWindow(window) && User32EnableWindow(window, enable ? TRUE : FALSE);
}

bool Win32Backend::IsEnabled(HWND window)
{
    return IsWindow(window) && User32IsWindowEnabled(window);
}

void Win32Backend::SetCheck(HWND button, int state)
{
    if (IsWindow(button))
        User32SendMessage(button, BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

int Win32Backend::GetCheck(HWND button)
{
    return IsWindow(button) ? static_cast<int>(User32SendMessage(button, BM_GETCHECK, 0, 0)) : BST_UNCHECKED;
}

int Win32Backend::ComboAddString(HWND combo, const char* text)
{
    if (!IsWindow(combo))
        return CB_ERR;
    return static_cast<int>(User32SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

void Win32Backend::ComboResetContent(HWND combo)
{
    if (IsWindow(combo))
        User32SendMessage(combo, CB_RESETCONTENT, 0, 0);
}

int Win32Backend::ComboGetCount(HWND combo)
{
    return IsWindow(combo) ? static_cast<int>(User32SendMessage(combo, CB_GETCOUNT, 0, 0)) : CB_ERR;
}

bool Win32Backend::ComboGetItemText(HWND combo, int index, std::string& text)
{
    if (!IsWindow(combo))
        return false;
    const LRESULT length = User32SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR)
        return false;
    std::string item(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied = User32SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                             reinterpret_cast<LPARAM>(item.data()));
    if (copied == CB_ERR)
        return false;
    item.resize(static_cast<size_t>(copied));
    text = std::move(item);
    return true;
}

int Win32Backend::ComboSetCurSel(HWND combo, int index)
{
    if (!IsWindow(combo))
        return CB_ERR;
    // An index outside the list clears the selection, as Windows does (Wine 8 keeps it).
    if (index < 0 || index >= ComboGetCount(combo))
    {
        User32SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        return CB_ERR;
    }
    return static_cast<int>(User32SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

int Win32Backend::ComboGetCurSel(HWND combo)
{
    return IsWindow(combo) ? static_cast<int>(User32SendMessage(combo, CB_GETCURSEL, 0, 0)) : CB_ERR;
}

HWND Win32Backend::SetFocus(HWND window)
{
    return IsWindow(window) ? User32SetFocus(window) : nullptr;
}

HWND Win32Backend::GetFocus(HWND dialog)
{
    const HWND focus = ::GetFocus();
    return focus != nullptr && dialog != nullptr && IsChild(dialog, focus) ? focus : nullptr;
}

HICON Win32Backend::LoadIcon(const IconResource& icon)
{
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon.id), IMAGE_ICON, 0,
                                         0, LR_DEFAULTSIZE | LR_SHARED));
}

HICON Win32Backend::SetIcon(HWND dialog, HICON icon, bool big)
{
    if (!IsWindow(dialog))
        return nullptr;
    return reinterpret_cast<HICON>(
        User32SendMessage(dialog, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

bool Win32Backend::IsIconic(HWND dialog)
{
    return IsWindow(dialog) && ::IsIconic(dialog);
}

RECT Win32Backend::GetClientRect(HWND window)
{
    RECT rect = {0, 0, 0, 0};
    if (IsWindow(window))
        ::GetClientRect(window, &rect);
    return rect;
}

HDC Win32Backend::BeginPaint(HWND window)
{
    if (!IsWindow(window))
        return nullptr;
    PAINTSTRUCT& paint = m_Paint[window];
    return ::BeginPaint(window, &paint);
}

void Win32Backend::EndPaint(HWND window, HDC)
{
    const auto found = m_Paint.find(window);
    if (found == m_Paint.end())
        return;
    ::EndPaint(window, &found->second);
    m_Paint.erase(found);
}

void Win32Backend::EraseIconBackground(HWND window, HDC dc)
{
    if (IsWindow(window))
        User32SendMessage(window, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
}

bool Win32Backend::DrawIcon(HDC dc, int x, int y, HICON icon)
{
    return dc != nullptr && icon != nullptr && ::DrawIcon(dc, x, y, icon);
}

int Win32Backend::GetSystemMetrics(int index)
{
    return User32GetSystemMetrics(index);
}

int Win32Backend::ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    return User32MessageBox(owner, text, caption, type);
}

bool Win32Backend::AssistFilePathEdit(HWND edit)
{
    return SUCCEEDED(ShellAutoComplete(edit, SHACF_FILESYSTEM));
}
