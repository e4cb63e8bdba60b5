/*
 * Drives real Win32 dialogs for the framework. Window messages enter through the dialog procedure,
 * which finds its Dialog state in the window's DWLP_USER slot and passes them on to that dialog's
 * DialogEvents; calls from the framework go the other way, from a window handle to user32. The map
 * of dialogs, guarded by a mutex, leads from a handle to the same state. A dialog is created,
 * shown or run modally, ended, then destroyed, and its state lives until that last step. Work that
 * belongs to the dialog's own thread, such as task bar progress and giving back the focus, is
 * posted to the window as a private message.
 */
#include "framework/win32/Win32Backend.h"

#include "framework/win32/AccessibleNames.h"
#include "framework/win32/FileDialog.h"
#include "framework/win32/InMemoryTemplate.h"
#include "framework/win32/RecentFilesDropDown.h"
#include "framework/win32/User32.h"
#include "framework/win32/WideText.h"

#include <commctrl.h>
#include <commdlg.h>
#include <objbase.h>
#include <shobjidl.h>

#include <cstring>
#include <string>

namespace
{
// The task bar's progress is set on the dialog's own thread, where COM lives: posted there.
constexpr UINT WM_TASKBAR_PROGRESS = WM_APP + 1;
// A control was enabled again (wParam): it gets back the focus it had when it was disabled.
constexpr UINT WM_RETURN_FOCUS = WM_APP + 2;
// The system menu's About entry: below 0xF000, with the low four bits clear, as the system asks.
constexpr UINT IDM_ABOUT = 0x0010;

// Makes a task bar object for this one call and releases it again. A negative percent takes the
// progress display away, 0 to 100 sets it. When COM or the task bar is unavailable nothing
// happens, since the progress is only decoration.
void ShowTaskbarProgress(HWND window, int percent)
{
    ITaskbarList3* taskbar = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&taskbar))))
        return;
    // HrInit has to succeed before any other method of the task bar object may be called.
    if (SUCCEEDED(taskbar->HrInit()))
    {
        taskbar->SetProgressState(window, percent < 0 ? TBPF_NOPROGRESS : TBPF_NORMAL);
        if (percent >= 0)
            taskbar->SetProgressValue(window, static_cast<ULONGLONG>(percent), 100);
    }
    taskbar->Release();
}

// Null before WM_INITDIALOG has stored the pointer and again once DestroyDialogWindow has cleared
// it, so callers must test the result.
Win32Backend::Dialog* DialogOfWindow(HWND window)
{
    return reinterpret_cast<Win32Backend::Dialog*>(GetWindowLongPtrW(window, DWLP_USER));
}

// Escape and Enter reach the dialog from IsDialogMessage as WM_COMMAND without a control
// (lParam 0): IDCANCEL for Escape, the default button's id (or IDOK) for Enter.
void OnCommand(Win32Backend::Dialog& dialog, WPARAM wParam, LPARAM lParam)
{
    // A notification from a control carries the control's window in lParam. A click on a button
    // whose id is IDCANCEL therefore goes on as a notification with its id, and not as the Escape
    // key.
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (lParam == 0 && id == IDCANCEL)
        dialog.events->OnDialogKey(VK_ESCAPE);
    else if (lParam == 0 && code == BN_CLICKED)
        dialog.events->OnDialogKey(VK_RETURN);
    else if (code == BN_CLICKED || code == CBN_SELCHANGE || code == CBN_EDITCHANGE || code == CBN_DROPDOWN ||
             code == EN_CHANGE)
        dialog.events->OnControlNotify(id, code);
}

INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
    {
        // lParam is the Dialog that CreateDialogWindow passed to CreateDialogIndirectParamW. From
        // here on the other messages can find it.
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        return FALSE; // the framework sets the focus itself
    }
    Win32Backend::Dialog* dialog = DialogOfWindow(window);
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, while the slot is still zero; FALSE
    // leaves them to the dialog manager.
    if (dialog == nullptr || dialog->events == nullptr)
        return FALSE;
    switch (message)
    {
    case WM_COMMAND:
        // LBN_SELCHANGE has CBN_SELCHANGE's number: only a hex view's is its own.
        if (HIWORD(wParam) == LBN_SELCHANGE)
        {
            // The window decides, not the code: a combo box that sends the same number is not in
            // hexViews and falls through to OnCommand.
            const auto found = dialog->hexViews.find(reinterpret_cast<HWND>(lParam));
            if (found != dialog->hexViews.end())
            {
                found->second.FollowSelection(found->first);
                return TRUE;
            }
        }
        OnCommand(*dialog, wParam, lParam);
        return TRUE;
    case WM_DRAWITEM:
    {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        const auto found = dialog->hexViews.find(item.hwndItem);
        if (found == dialog->hexViews.end())
            return FALSE;
        found->second.Draw(item);
        return TRUE;
    }
    case WM_HELP:
        dialog->events->OnDialogKey(VK_F1);
        return TRUE;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a system command itself, so they are masked off before
        // comparing: 0x0012 still counts as 0x0010. FALSE leaves Move, Close and the rest to the
        // system.
        if ((wParam & 0xFFF0) != IDM_ABOUT)
            return FALSE;
        dialog->events->OnDialogKey(VK_F1);
        return TRUE;
    case WM_TASKBAR_PROGRESS:
        ShowTaskbarProgress(window, static_cast<int>(wParam));
        return TRUE;
    // The dialog manager would hand the focus on to the next control: the dialog keeps it.
    case WM_SETFOCUS:
        return dialog->disabledFocus != nullptr ? TRUE : FALSE;
    case WM_RETURN_FOCUS:
    {
        const HWND control = reinterpret_cast<HWND>(wParam);
        // Enable posts this for each control it enables, so most often it is not the one that lost
        // the focus. A control that was disabled again without the focus in between still matches.
        if (dialog->disabledFocus != control)
            return TRUE;
        dialog->disabledFocus = nullptr;
        // The focus goes back only while the dialog itself still holds it. If the user has moved
        // to another control or window meanwhile, it stays there.
        if (::GetFocus() == window)
            User32SetFocus(control);
        return TRUE;
    }
    case WM_CLOSE:
        dialog->events->OnCloseRequest();
        return TRUE;
    case WM_PAINT:
        dialog->events->OnPaintRequest();
        return TRUE;
    // Windows tells every top-level window of a port that arrived or went, and of any change of
    // the device tree.
    case WM_DEVICECHANGE:
        dialog->events->OnDeviceChange();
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
    // S_FALSE, for a thread where COM was already initialized, counts as success and must be
    // balanced too; after a failure CoUninitialize must not be called. Both calls belong to one
    // thread, so the backend has to be destroyed on the thread that made it.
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
    // The lock covers the map alone. The Dialog returned is used after it is released and stays
    // valid until DestroyDialogWindow or the destructor deletes it.
    std::lock_guard lock(m_Mutex);
    const auto found = m_Dialogs.find(dialog);
    return found != m_Dialogs.end() ? found->second : nullptr;
}

HWND Win32Backend::CreateDialogWindow(const DialogTemplate& layout, HWND owner, DialogEvents& events)
{
    // The dialog manager reads the template only during the create call, so this local buffer may
    // go at the end of the function.
    const std::vector<WORD> bytes = BuildInMemoryTemplate(layout);
    auto* dialog = new Dialog;
    dialog->events = &events;
    // Only pointers are kept: the layout and the events must outlive the dialog. The layout is
    // needed once more in DestroyDialogWindow.
    dialog->layout = &layout;
    const HWND window =
        CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                   owner, DialogProcedure, reinterpret_cast<LPARAM>(dialog));
    if (window == nullptr)
    {
        delete dialog;
        return nullptr;
    }
    NameControls(window, layout);
    // A window of its own, not one owned by another, offers the About box in its system menu.
    if (owner == nullptr)
    {
        if (HMENU menu = GetSystemMenu(window, FALSE))
        {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(menu, MF_STRING, IDM_ABOUT, L"About…\tF1");
        }
    }
    // Find knows the dialog only from here on. Messages handled during creation reach the state
    // through DWLP_USER instead.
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
        // The entry leaves the map under the lock, the window is destroyed outside it:
        // DestroyWindow sends messages synchronously, and a handler that came back to Find would
        // block on this non-recursive mutex.
        state = found->second;
        m_Dialogs.erase(found);
    }
    // No events after this: the dialog procedure finds no state any more.
    SetWindowLongPtrW(dialog, DWLP_USER, 0);
    // Needs the layout, so it comes before the state is deleted.
    ForgetControlNames(dialog, *state->layout);
    ::DestroyWindow(dialog);
    delete state;
}

int Win32Backend::RunModalLoop(HWND dialog)
{
    // The loop runs on the thread that created the dialog, because GetMessage sees only the
    // messages of its own thread. A handle that is not in the map gives -1.
    Dialog* state = Find(dialog);
    if (state == nullptr)
        return -1;
    ShowWindow(dialog, SW_SHOW);
    MSG message;
    // The end is tested before each wait, so an EndModalLoop that came before the loop started
    // makes it return at once. The flag is never reset: a dialog runs modally once. WM_QUIT (0)
    // and an error (-1) end the loop too.
    while (!state->ended.load(std::memory_order_acquire) && GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        // A message that IsDialogMessage has handled is already dispatched and must not be
        // dispatched a second time.
        if (!IsDialogMessageW(dialog, &message))
        {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Still the initial 0 when the loop stopped without EndModalLoop.
    return state->result;
}

void Win32Backend::EndModalLoop(HWND dialog, int result)
{
    Dialog* state = Find(dialog);
    if (state == nullptr)
        return;
    // The result is written before the release store; the loop's acquire load that sees the flag
    // then sees this value as well. Swapping the two lines would let another thread read an old
    // result.
    state->result = result;
    state->ended.store(true, std::memory_order_release);
    // Wakes GetMessage, so that the loop sees the end.
    PostMessageW(dialog, WM_NULL, 0, 0);
}

bool Win32Backend::PostCloseRequest(HWND dialog)
{
    // Only asks: WM_CLOSE ends in OnCloseRequest, and the dialog stays open until the events
    // decide otherwise. Posting makes the call return without waiting for the dialog's thread.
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
    // Only child windows have a control id; for a top-level window user32 would return a
    // meaningless value.
    if (window == nullptr || (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) == 0)
        return 0;
    return User32GetDlgCtrlID(window);
}

HWND Win32Backend::GetDialogOf(HWND window)
{
    if (!IsWindow(window))
        return nullptr;
    // The style is tested first because GetParent gives the owner for an owned top-level window,
    // which would turn a dialog into the one behind it. For a child it is the direct parent, so
    // controls are expected to sit directly on the dialog.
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
    // The reported length may exceed the real one, and the text may change between the two calls.
    // The buffer has room for the terminating zero, and the count actually copied sets the final
    // size.
    std::string text(static_cast<size_t>(User32GetWindowTextLength(window)) + 1, '\0');
    text.resize(static_cast<size_t>(User32GetWindowText(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

bool Win32Backend::Enable(HWND window, bool enable)
{
    if (!IsWindow(window))
        return false;
    const HWND dialog = GetDialogOf(window);
    // Windows takes the focus from a control it disables, and a dialog whose controls have none
    // hears no Enter or Escape: the dialog itself holds it meanwhile (only on its own thread, where
    // the focus is) and gives it back once the control is enabled again.
    Dialog* state = dialog != window ? Find(dialog) : nullptr;
    // Asked before the control is disabled, since that takes the focus away. GetFocus knows only
    // the calling thread's focus, so on another thread this is false and disabledFocus is not
    // touched.
    const bool focused = !enable && state != nullptr && ::GetFocus() == window;
    const bool wasDisabled = User32EnableWindow(window, enable ? TRUE : FALSE);
    if (focused)
    {
        // Set before the focus moves: SetFocus sends WM_SETFOCUS at once, and the dialog procedure
        // keeps the focus on the dialog only if disabledFocus is already there.
        state->disabledFocus = window;
        User32SetFocus(dialog);
    }
    // Posted even when the control never had the focus, because disabledFocus may be read only on
    // the GUI thread. The handler there compares and ignores the others.
    if (enable && state != nullptr)
        PostMessageW(dialog, WM_RETURN_FOCUS, reinterpret_cast<WPARAM>(window), 0);
    // EnableWindow reports the state before the call: true means that the window was disabled.
    return wasDisabled;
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
    // An index outside the list gives CB_ERR here, before anything is allocated. The length leaves
    // out the terminating zero, hence the one extra byte below.
    const LRESULT length = User32SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR)
        return false;
    std::string item(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied = User32SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                             reinterpret_cast<LPARAM>(item.data()));
    if (copied == CB_ERR)
        return false;
    item.resize(static_cast<size_t>(copied));
    // The caller's string changes only on success; on each failure above it keeps its old content.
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
    // A focus on the dialog itself, as while a disabled control waits for it, or in another window
    // gives null: only descendants of the dialog count.
    return focus != nullptr && dialog != nullptr && IsChild(dialog, focus) ? focus : nullptr;
}

HICON Win32Backend::LoadIcon(const IconResource& icon)
{
    // Size 0 with LR_DEFAULTSIZE means the system's icon size. With LR_SHARED the system owns the
    // handle and gives the same one for repeated loads; it must not be destroyed.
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
    // EndPaint needs the PAINTSTRUCT that BeginPaint filled, but the interface hands only the HDC
    // around, so the structure waits here under its window.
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

bool Win32Backend::ShowFileDialog(HWND owner, const FileDialogRequest& request, std::string& chosen)
{
    // The owner may be a control; its dialog is what the file dialog gets as owner.
    return RunFileDialog(GetDialogOf(owner), request, chosen);
}

bool Win32Backend::AssistFilePathEdit(HWND edit)
{
    return SUCCEEDED(ShellAutoComplete(edit, SHACF_FILESYSTEM));
}

// Beyond the dialog manager ----------------------------------------------------------------------

HexListBox* Win32Backend::FindHexView(HWND view)
{
    Dialog* dialog = Find(GetParent(view));
    if (dialog == nullptr)
        return nullptr;
    wchar_t name[16] = L"";
    GetClassNameW(view, name, 16);
    // An owner-drawn list box without data (LBS_NODATA) is taken for a hex view. The class name is
    // checked first, because the low style bits mean something else in every other class.
    if (_wcsicmp(name, L"ListBox") != 0 || (GetWindowLongW(view, GWL_STYLE) & LBS_NODATA) == 0)
        return nullptr;
    // The first call for a view creates its empty state, and from then on the dialog procedure
    // treats its WM_DRAWITEM and LBN_SELCHANGE as a hex view's.
    return &dialog->hexViews[view];
}

void Win32Backend::OfferRecentFiles(HWND edit, const std::vector<std::string>& files)
{
    if (IsWindow(edit))
        OfferRecentFilesDropDown(edit, files);
}

bool Win32Backend::SetProgressPos(HWND bar, int position)
{
    return User32IsWindow(bar) && User32SendMessage(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0) >= 0;
}

void Win32Backend::SetTaskbarProgress(HWND dialog, int percent)
{
    // A negative percent becomes -1, which survives the way through WPARAM and back to int in the
    // dialog procedure.
    if (Find(dialog) != nullptr)
        PostMessageW(dialog, WM_TASKBAR_PROGRESS, static_cast<WPARAM>(percent < 0 ? -1 : percent), 0);
}

bool Win32Backend::IsActiveWindow(HWND dialog)
{
    const HWND foreground = GetForegroundWindow();
    // A window owned by the dialog, such as its message box, counts as the dialog being active.
    return foreground != nullptr && (foreground == dialog || GetWindow(foreground, GW_OWNER) == dialog);
}

void Win32Backend::NotifyUser(HWND dialog, const char*, const char*)
{
    // The task bar entry flashes until the user comes back to the window.
    FLASHWINFO flash = {sizeof flash, dialog, FLASHW_TRAY | FLASHW_TIMERNOFG, 0, 0};
    FlashWindowEx(&flash);
}

bool Win32Backend::HexViewSetBytes(HWND view, std::span<const BYTE> chip, std::span<const BYTE> file)
{
    HexListBox* hex = FindHexView(view);
    if (hex == nullptr)
        return false;
    hex->SetBytes(view, chip, file);
    return true;
}

bool Win32Backend::HexViewSelect(HWND view, int address)
{
    HexListBox* hex = FindHexView(view);
    // The sign is tested before the cast, which would turn -1 into a huge number. With 256 chip
    // bytes the addresses 0 to 255 pass.
    if (hex == nullptr || address < 0 || static_cast<std::size_t>(address) >= hex->chip.size())
        return false;
    hex->Select(view, address);
    return true;
}

bool Win32Backend::HexViewGetSelection(HWND view, int& first, int& count)
{
    const HexListBox* hex = FindHexView(view);
    return hex != nullptr && hex->Selection(view, first, count);
}

bool Win32Backend::SetClipboardText(HWND owner, const char* text)
{
    const std::wstring wide = WideText(text);
    // One more character for the terminating zero that CF_UNICODETEXT requires: "ab" takes 6
    // bytes.
    const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    // The clipboard takes only movable global memory, not a pointer from new or malloc.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr)
        return false;
    std::memcpy(GlobalLock(memory), wide.c_str(), bytes);
    GlobalUnlock(memory);
    if (!OpenClipboard(owner))
    {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    // On success the system owns the memory, and freeing it here would destroy the clipboard's
    // content. On failure it is still ours to free.
    const bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!set)
        GlobalFree(memory);
    CloseClipboard();
    return set;
}
