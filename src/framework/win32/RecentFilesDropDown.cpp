/*
 * Keeps one DropDown record for each edit that was offered files, reachable as a window property
 * and as the data of the edit's subclass. The first offer with files builds the record; later
 * offers replace its list and show or hide the button. The button is a child of the edit, so its
 * clicks and drawing requests arrive at EditProcedure, which opens the menu or draws the arrow.
 * The record lives until the edit's WM_NCDESTROY, where the subclass frees it.
 */
#include "framework/win32/RecentFilesDropDown.h"

#include <commctrl.h>

#include <memory>

namespace
{
constexpr UINT_PTR SUBCLASS_ID = 1;
constexpr int BUTTON_ID = 1;
// The button's text is its name for assistive technology; it draws an arrow.
constexpr const char* BUTTON_NAME = "Recent files";

struct DropDown
{
    HWND button = nullptr;
    std::vector<std::string> files;
};

LRESULT CALLBACK EditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR data);

// The edit's drop-down, kept as a property of the edit from its making to the edit's end.
constexpr const wchar_t* PROPERTY_NAME = L"EpromBurner.RecentFiles";

DropDown* DropDownOf(HWND edit)
{
    return static_cast<DropDown*>(GetPropW(edit, PROPERTY_NAME));
}

// A menu shows '&' as the next letter's underline: a file's own stays as it is.
std::string MenuText(const std::string& file)
{
    std::string text;
    for (const char c : file)
        text += c == '&' ? std::string("&&") : std::string(1, c);
    return text;
}

void ChooseFile(HWND edit, const DropDown& dropDown)
{
    // Alt+Down gets here even while the button is hidden for want of files.
    if (dropDown.files.empty())
        return;
    const HMENU menu = CreatePopupMenu();
    // The ids start at 1 because TrackPopupMenu returns 0 when the menu is closed without a
    // choice. With three files the ids are 1 to 3, and the second one returns 2, which is
    // files[1].
    for (std::size_t index = 0; index < dropDown.files.size(); ++index)
        AppendMenuA(menu, MF_STRING, index + 1, MenuText(dropDown.files[index]).c_str());
    RECT below{};
    GetWindowRect(edit, &below);
    const auto chosen = static_cast<std::size_t>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_NONOTIFY, below.left,
                       below.bottom, 0, edit, nullptr));
    DestroyMenu(menu);
    SetFocus(edit);
    if (chosen == 0 || chosen > dropDown.files.size())
        return;
    // The edit tells the dialog of the change, as it does of the user's typing.
    SetWindowTextA(edit, dropDown.files[chosen - 1].c_str());
    // Selects the whole path, so that typing next replaces it.
    SendMessageW(edit, EM_SETSEL, 0, -1);
}

void DrawButton(const DRAWITEMSTRUCT& item)
{
    RECT arrow = item.rcItem;
    DrawFrameControl(item.hDC, &arrow, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | ((item.itemState & ODS_SELECTED) != 0 ? DFCS_PUSHED : 0));
}

// The button fills the right end of the edit's inside, as wide as a scroll bar.
void PlaceButton(HWND edit, HWND button)
{
    RECT client{};
    GetClientRect(edit, &client);
    // In an edit 200 wide inside, with scroll bars 17 wide, the button starts at 183 and the right
    // margin becomes 17. The margin's width goes in the high word; the left margin is untouched.
    const int width = GetSystemMetrics(SM_CXVSCROLL);
    MoveWindow(button, client.right - width, 0, width, client.bottom, TRUE);
    SendMessageW(edit, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, width));
}

LRESULT CALLBACK EditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR data)
{
    auto* dropDown = reinterpret_cast<DropDown*>(data);
    switch (message)
    {
    case WM_COMMAND:
        // For a control's notification lParam is its window; other commands go on to the edit.
        if (reinterpret_cast<HWND>(lParam) == dropDown->button && HIWORD(wParam) == BN_CLICKED)
        {
            ChooseFile(edit, *dropDown);
            return 0;
        }
        break;
    case WM_DRAWITEM:
        if (reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem == dropDown->button)
        {
            DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        break;
    case WM_SYSKEYDOWN:
        // Plain Down comes as WM_KEYDOWN and so stays with the edit.
        if (wParam == VK_DOWN)
        {
            ChooseFile(edit, *dropDown);
            return 0;
        }
        break;
    case WM_SIZE:
        PlaceButton(edit, dropDown->button);
        break;
    case WM_NCDESTROY:
        // The subclass and the property go before the record they point to. The message still has
        // to reach the edit's own procedure, and dropDown must not be touched after the delete.
        RemoveWindowSubclass(edit, EditProcedure, SUBCLASS_ID);
        RemovePropW(edit, PROPERTY_NAME);
        delete dropDown;
        return DefSubclassProc(edit, message, wParam, lParam);
    default:
        break;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

DropDown* MakeDropDown(HWND edit)
{
    auto dropDown = std::make_unique<DropDown>();
    // The edit's own drawing leaves the button alone.
    SetWindowLongPtrW(edit, GWL_STYLE, GetWindowLongPtrW(edit, GWL_STYLE) | WS_CLIPCHILDREN);
    // Made without a size and hidden: PlaceButton gives it its place, and OfferRecentFilesDropDown
    // shows it.
    dropDown->button = CreateWindowExA(0, "BUTTON", BUTTON_NAME, WS_CHILD | BS_OWNERDRAW, 0, 0, 0, 0, edit,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(BUTTON_ID)),
                                       GetModuleHandleW(nullptr), nullptr);
    if (dropDown->button == nullptr)
        return nullptr;
    // The unique_ptr owns the record until both the property and the subclass are set. On failure
    // the property is taken off before the record is freed, so DropDownOf finds null and a later
    // offer tries again.
    if (!SetPropW(edit, PROPERTY_NAME, dropDown.get()) ||
        !SetWindowSubclass(edit, EditProcedure, SUBCLASS_ID, reinterpret_cast<DWORD_PTR>(dropDown.get())))
    {
        RemovePropW(edit, PROPERTY_NAME);
        DestroyWindow(dropDown->button);
        return nullptr;
    }
    PlaceButton(edit, dropDown->button);
    // From here on the edit's WM_NCDESTROY frees the record.
    return dropDown.release();
}
} // namespace

void OfferRecentFilesDropDown(HWND edit, const std::vector<std::string>& files)
{
    DropDown* dropDown = DropDownOf(edit);
    if (dropDown == nullptr && files.empty())
        return;
    if (dropDown == nullptr && (dropDown = MakeDropDown(edit)) == nullptr)
        return;
    dropDown->files = files;
    // An empty list hides the button but keeps the record for the next offer. SW_SHOWNA shows the
    // button without activating it.
    ShowWindow(dropDown->button, files.empty() ? SW_HIDE : SW_SHOWNA);
}

HWND RecentFilesButtonOf(HWND edit)
{
    const DropDown* dropDown = DropDownOf(edit);
    return dropDown != nullptr ? dropDown->button : nullptr;
}
