// The native backend on real user32 (under Wine with Xvfb): the dialog that the dialog manager
// builds from the layout data, its controls, the modal loop with the dialog keys, and texts and
// message boxes from another thread in UTF-8.

#include "app/Resource.h"
#include "framework/DialogTemplate.h"
#include "framework/win32/RecentFilesDropDown.h"
#include "framework/win32/User32.h"
#include "framework/win32/Win32Backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace
{
// German, as the system's own texts are: the UTF-8 active code page must carry it both ways.
constexpr const char* GERMAN = "Der Port ist nicht geöffnet ! Größe: 32 KB";

class RecordingEvents : public DialogEvents
{
public:
    explicit RecordingEvents(Win32Backend& backend) : m_Backend(backend) {}

    void OnControlNotify(int controlId, UINT code) override
    {
        notifications.push_back({controlId, code});
        if (controlId == IDCANCEL)
            m_Backend.EndModalLoop(dialog, IDCANCEL);
    }
    void OnDialogKey(int key) override { m_Backend.EndModalLoop(dialog, key); }
    void OnCloseRequest() override { m_Backend.EndModalLoop(dialog, IDCANCEL); }
    void OnPaintRequest() override { m_Backend.EndPaint(dialog, m_Backend.BeginPaint(dialog)); }
    void OnDeviceChange() override { ++deviceChanges; }

    HWND dialog = nullptr;
    std::vector<std::pair<int, UINT>> notifications;
    int deviceChanges = 0;

private:
    Win32Backend& m_Backend;
};

std::string ClassName(HWND window)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Waits for a popup menu to open and answers it with keys, as the user would.
void AnswerMenuWithKeys(const std::vector<WPARAM>& keys)
{
    HWND menu = nullptr;
    for (int tries = 0; tries < 1000 && menu == nullptr; ++tries)
    {
        menu = FindWindowW(L"#32768", nullptr);
        if (menu == nullptr || !IsWindowVisible(menu))
        {
            menu = nullptr;
            Sleep(10);
        }
    }
    ASSERT_NE(menu, nullptr);
    for (const WPARAM key : keys)
        PostMessageW(menu, WM_KEYDOWN, key, 0);
}

class Win32BackendTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Layout = FindDialogTemplate(IDD_CONFIGMANAGER_DIALOG);
        ASSERT_NE(m_Layout, nullptr);
        m_Events.dialog = m_Backend.CreateDialogWindow(*m_Layout, nullptr, m_Events);
        ASSERT_NE(m_Events.dialog, nullptr);
    }
    void TearDown() override { m_Backend.DestroyDialogWindow(m_Events.dialog); }

    HWND Control(int id) { return m_Backend.GetControl(m_Events.dialog, id); }

    Win32Backend m_Backend;
    RecordingEvents m_Events{m_Backend};
    const DialogTemplate* m_Layout = nullptr;
};
} // namespace

TEST_F(Win32BackendTest, EveryControlOfTheLayoutIsARealControlInTemplateOrder)
{
    const HWND dialog = m_Events.dialog;
    EXPECT_FALSE(IsWindowVisible(dialog)) << "hidden until the modal loop runs";
    HWND child = GetWindow(dialog, GW_CHILD);
    for (const ControlTemplate& control : m_Layout->controls)
    {
        ASSERT_NE(child, nullptr) << control.text;
        const char* expected = control.kind == ControlKind::Static        ? "Static"
                               : control.kind == ControlKind::Edit        ? "Edit"
                               : control.kind == ControlKind::ComboBox    ? "ComboBox"
                               : control.kind == ControlKind::ProgressBar ? "msctls_progress32"
                                                                          : "Button";
        EXPECT_STRCASEEQ(ClassName(child).c_str(), expected) << control.text;
        EXPECT_EQ(static_cast<WORD>(User32GetDlgCtrlID(child)), static_cast<WORD>(control.id))
            << control.text;
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
        EXPECT_EQ(style & (WS_TABSTOP | WS_GROUP | 0xFFFF), control.style & (WS_TABSTOP | WS_GROUP | 0xFFFF))
            << control.text;
        if (control.kind != ControlKind::ComboBox && control.kind != ControlKind::Edit)
        {
            EXPECT_EQ(m_Backend.GetText(child), control.text);
        }
        child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(m_Backend.GetText(dialog), m_Layout->caption);
    EXPECT_EQ(m_Backend.GetDialogOf(Control(IDC_EDIT_FILE)), dialog);
    EXPECT_EQ(m_Backend.GetControlId(dialog), 0);
}

TEST_F(Win32BackendTest, ASortedComboBoxSortsAndReportsItsItems)
{
    const HWND ports = Control(IDC_COMBO_PORT);
    for (const char* name : {"COM3", "COM1", "COM10"})
        m_Backend.ComboAddString(ports, name);
    std::vector<std::string> items;
    std::string item;
    for (int index = 0; m_Backend.ComboGetItemText(ports, index, item); ++index)
        items.push_back(item);
    EXPECT_EQ(items, (std::vector<std::string>{"COM1", "COM10", "COM3"}));
    EXPECT_EQ(m_Backend.ComboSetCurSel(ports, 1), 1);
    EXPECT_EQ(m_Backend.ComboGetCurSel(ports), 1);
    EXPECT_EQ(m_Backend.ComboSetCurSel(ports, 7), CB_ERR);
    EXPECT_EQ(m_Backend.ComboGetCurSel(ports), CB_ERR);
}

TEST_F(Win32BackendTest, AClickedRadioNotifiesAndTheGroupKeepsOneChecked)
{
    m_Backend.SetCheck(Control(IDC_RADIO_MASTER_SAVE), BST_CHECKED);
    SendMessageW(Control(IDC_RADIO_BLANKCHECK), BM_CLICK, 0, 0);
    EXPECT_EQ(m_Backend.GetCheck(Control(IDC_RADIO_BLANKCHECK)), BST_CHECKED);
    EXPECT_EQ(m_Backend.GetCheck(Control(IDC_RADIO_MASTER_SAVE)), BST_UNCHECKED);
    ASSERT_FALSE(m_Events.notifications.empty());
    EXPECT_EQ(m_Events.notifications.back(), (std::pair<int, UINT>{IDC_RADIO_BLANKCHECK, BN_CLICKED}));
}

// What the window adds, on the native controls: the verify box turns its check over, the port box
// takes a typed name and tells of it and of its list opening, and a device change reaches the
// dialog.
TEST_F(Win32BackendTest, TheVerifyBoxTheTypedPortAndDeviceChangesReachTheDialog)
{
    const HWND verify = Control(IDC_CHECK_VERIFY);
    SendMessageW(verify, BM_CLICK, 0, 0);
    EXPECT_EQ(m_Backend.GetCheck(verify), BST_CHECKED);
    ASSERT_FALSE(m_Events.notifications.empty());
    EXPECT_EQ(m_Events.notifications.back(), (std::pair<int, UINT>{IDC_CHECK_VERIFY, BN_CLICKED}));

    const HWND ports = Control(IDC_COMBO_PORT);
    m_Backend.ComboAddString(ports, "COM1");
    const HWND edit = FindWindowExW(ports, nullptr, L"Edit", nullptr);
    ASSERT_NE(edit, nullptr) << "the port box has an edit";
    for (const wchar_t typed : std::wstring(L"COM7"))
        SendMessageW(edit, WM_CHAR, typed, 0);
    EXPECT_EQ(m_Backend.GetText(ports), "COM7");
    EXPECT_EQ(m_Backend.ComboGetCurSel(ports), CB_ERR);
    EXPECT_EQ(m_Events.notifications.back(), (std::pair<int, UINT>{IDC_COMBO_PORT, CBN_EDITCHANGE}));
    m_Backend.SetText(ports, "COM9");
    EXPECT_EQ(m_Backend.GetText(ports), "COM9");
    // A combo box's selection change has the number of a list box's, which the hex view takes.
    const HWND types = Control(IDC_COMBO_EPROMTYPE);
    SendMessageW(m_Events.dialog, WM_COMMAND, MAKEWPARAM(IDC_COMBO_EPROMTYPE, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(types));
    EXPECT_EQ(m_Events.notifications.back(), (std::pair<int, UINT>{IDC_COMBO_EPROMTYPE, CBN_SELCHANGE}));

    constexpr WPARAM DBT_DEVNODES_CHANGED = 0x0007;
    SendMessageW(m_Events.dialog, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ(m_Events.deviceChanges, 1);
}

// IsDialogMessage turns Escape into the Exit button's click (its id is IDCANCEL), as Windows does.
TEST_F(Win32BackendTest, EscapeInTheModalLoopClicksTheCancelButton)
{
    PostMessageW(Control(IDC_EDIT_FILE), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(m_Backend.RunModalLoop(m_Events.dialog), IDCANCEL);
    ASSERT_FALSE(m_Events.notifications.empty());
    EXPECT_EQ(m_Events.notifications.back(), (std::pair<int, UINT>{IDCANCEL, BN_CLICKED}));
}

TEST_F(Win32BackendTest, TextsFromAnotherThreadArriveInUtf8WhileTheLoopRuns)
{
    const HWND status = Control(IDC_STATIC_STATUS);
    std::thread worker(
        [&]
        {
            m_Backend.SetText(status, GERMAN);
            m_Backend.Enable(Control(IDC_BUTTON_ACTION), false);
            m_Backend.EndModalLoop(m_Events.dialog, 5);
        });
    EXPECT_EQ(m_Backend.RunModalLoop(m_Events.dialog), 5);
    worker.join();
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
    EXPECT_EQ(m_Backend.GetText(status), GERMAN);
    wchar_t wide[128] = L"";
    GetWindowTextW(status, wide, 128);
    EXPECT_EQ(std::wstring(wide), L"Der Port ist nicht geöffnet ! Größe: 32 KB");
    EXPECT_FALSE(m_Backend.IsEnabled(Control(IDC_BUTTON_ACTION)));
}

TEST_F(Win32BackendTest, AMessageBoxShowsItsGermanTextAndBlocksUntilClosed)
{
    std::thread closer(
        [&]
        {
            HWND box = nullptr;
            for (int tries = 0; tries < 1000 && box == nullptr; ++tries)
            {
                box = FindWindowW(L"#32770", L"Fehler");
                if (box == nullptr)
                    Sleep(10);
            }
            ASSERT_NE(box, nullptr);
            wchar_t text[128] = L"";
            GetDlgItemTextW(box, 0xFFFF, text, 128);
            EXPECT_EQ(std::wstring(text), L"Der Port ist nicht geöffnet ! Größe: 32 KB");
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
    EXPECT_EQ(m_Backend.ShowMessageBox(m_Events.dialog, GERMAN, "Fehler", MB_OK | MB_ICONSTOP), IDOK);
    closer.join();
}

// The dialog manager's arrow keys (IsDialogMessage) in the actions' radio group: they move to the
// next or previous enabled radio, round the group's end, never out of it to Start, the group boxes
// or the file field, and check the radio they move to. (The window's own suite, wine-window, sees
// the focus move with them.)
TEST_F(Win32BackendTest, ArrowKeysMoveInsideTheActionRadiosAndSkipDisabledOnes)
{
    struct Case
    {
        const char* name;
        int from;
        WPARAM key;
        int disabled; // 0: none
        int expected;
    };
    const Case cases[] = {
        {"Down from the last goes round to the first", IDC_RADIO_ERASE, VK_DOWN, 0, IDC_RADIO_MASTER_SAVE},
        {"Up from the first goes round to the last", IDC_RADIO_MASTER_SAVE, VK_UP, 0, IDC_RADIO_ERASE},
        {"Right goes on into the other box", IDC_RADIO_MASTER_COMPARE, VK_RIGHT, 0, IDC_RADIO_COPY_SAVE},
        {"Left goes back", IDC_RADIO_COPY_SAVE, VK_LEFT, 0, IDC_RADIO_MASTER_COMPARE},
        {"Down skips Burn slow, disabled for a 2816", IDC_RADIO_BLANKCHECK, VK_DOWN, IDC_RADIO_BURN_SLOW,
         IDC_RADIO_BURN_FAST},
        {"Down from Burn fast skips the disabled Erase", IDC_RADIO_BURN_FAST, VK_DOWN, IDC_RADIO_ERASE,
         IDC_RADIO_MASTER_SAVE},
    };
    const HWND dialog = m_Events.dialog;
    ShowWindow(dialog, SW_SHOW);
    for (const Case& c : cases)
    {
        for (const ControlTemplate& control : m_Layout->controls)
        {
            if (control.kind != ControlKind::RadioButton)
                continue;
            m_Backend.SetCheck(Control(control.id), BST_UNCHECKED);
            m_Backend.Enable(Control(control.id), control.id != c.disabled);
        }
        m_Backend.SetFocus(Control(c.from));
        PostMessageW(Control(c.from), WM_KEYDOWN, c.key, 0);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            if (!IsDialogMessageW(dialog, &message))
            {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        // The radio it moved to is checked. Where the focus went is not asked: other suites' windows
        // on the same display may take the activation meanwhile.
        std::vector<int> checked;
        for (const ControlTemplate& control : m_Layout->controls)
        {
            if (control.kind == ControlKind::RadioButton &&
                m_Backend.GetCheck(Control(control.id)) == BST_CHECKED)
                checked.push_back(control.id);
        }
        EXPECT_EQ(checked, std::vector<int>{c.expected}) << c.name;
    }
}

// Each label's text on one line within its control, in the dialog's font as Wine or Windows gives
// it ("MS Sans Serif" 8 pt): a wider stand-in font wraps "&Eprom Type" and cuts the file label.
TEST_F(Win32BackendTest, EveryLabelsTextFitsOnOneLine)
{
    HWND window = GetWindow(m_Events.dialog, GW_CHILD);
    for (const ControlTemplate& control : m_Layout->controls)
    {
        ASSERT_NE(window, nullptr) << control.text;
        const HWND next = GetWindow(window, GW_HWNDNEXT);
        if (control.kind != ControlKind::Static)
        {
            window = next;
            continue;
        }
        const HDC dc = GetDC(window);
        const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
        RECT text = {0, 0, 0, 0};
        DrawTextA(dc, control.text, -1, &text, DT_CALCRECT | DT_SINGLELINE);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
        EXPECT_LE(text.right, m_Backend.GetClientRect(window).right) << control.text;
        window = next;
    }
}

TEST_F(Win32BackendTest, TheProgressBarIsTheCommonControlsOneAndTakesItsPosition)
{
    const HWND bar = Control(IDC_PROGRESS);
    EXPECT_TRUE(m_Backend.SetProgressPos(bar, 43));
    EXPECT_EQ(User32SendMessage(bar, PBM_GETPOS, 0, 0), 43);
    EXPECT_FALSE(m_Backend.SetProgressPos(nullptr, 43));
}

TEST_F(Win32BackendTest, TheFileEditOffersTheFilesUsedLastInADropDown)
{
    const HWND edit = Control(IDC_EDIT_FILE);
    m_Backend.OfferRecentFiles(edit, {});
    EXPECT_EQ(RecentFilesButtonOf(edit), nullptr) << "no button before there is a file";
    const std::vector<std::string> files = {"C:\\images\\a.bin", "C:\\images\\b & c.bin"};
    m_Backend.OfferRecentFiles(edit, files);
    const HWND button = RecentFilesButtonOf(edit);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(m_Backend.GetText(button), "Recent files");
    ShowWindow(m_Events.dialog, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(button));

    // The second file, chosen from the menu by the keyboard, becomes the edit's text.
    std::thread chooser(AnswerMenuWithKeys, std::vector<WPARAM>{VK_DOWN, VK_DOWN, VK_RETURN});
    SendMessageW(button, BM_CLICK, 0, 0);
    chooser.join();
    EXPECT_EQ(m_Backend.GetText(edit), files[1]);
    const std::pair<int, UINT> changed = {IDC_EDIT_FILE, EN_CHANGE};
    EXPECT_NE(std::find(m_Events.notifications.begin(), m_Events.notifications.end(), changed),
              m_Events.notifications.end());
    // Alt+Down opens it as well; Escape leaves the text.
    std::thread leaver(AnswerMenuWithKeys, std::vector<WPARAM>{VK_ESCAPE});
    SendMessageW(edit, WM_SYSKEYDOWN, VK_DOWN, 0);
    leaver.join();
    EXPECT_EQ(m_Backend.GetText(edit), files[1]);

    m_Backend.OfferRecentFiles(edit, {});
    EXPECT_FALSE(IsWindowVisible(button));
}

TEST(Win32ChipViewTest, CopyTakesTheChosenByteOrEveryByteOfTheSelectedRows)
{
    Win32Backend backend;
    RecordingEvents events(backend);
    const DialogTemplate* layout = FindDialogTemplate(IDD_CHIP_VIEW);
    ASSERT_NE(layout, nullptr);
    events.dialog = backend.CreateDialogWindow(*layout, nullptr, events);
    ASSERT_NE(events.dialog, nullptr);
    const HWND view = backend.GetControl(events.dialog, IDC_HEX_VIEW);
    std::vector<BYTE> chip(100);
    std::iota(chip.begin(), chip.end(), BYTE{0});
    ASSERT_TRUE(backend.HexViewSetBytes(view, chip, {}));
    int first = -1;
    int count = 0;
    EXPECT_FALSE(backend.HexViewGetSelection(view, first, count));

    ASSERT_TRUE(backend.HexViewSelect(view, 0x13));
    ASSERT_TRUE(backend.HexViewGetSelection(view, first, count));
    EXPECT_EQ(first, 0x13);
    EXPECT_EQ(count, 1);

    // Shift and a click on the last row extend the selection over rows 1 to 6, the last one short.
    RECT row{};
    ASSERT_NE(SendMessageW(view, LB_GETITEMRECT, 6, reinterpret_cast<LPARAM>(&row)), LB_ERR);
    const LPARAM at = MAKELPARAM(row.left + 4, (row.top + row.bottom) / 2);
    SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, at);
    SendMessageW(view, WM_LBUTTONUP, MK_SHIFT, at);
    ASSERT_TRUE(backend.HexViewGetSelection(view, first, count));
    EXPECT_EQ(first, 0x10);
    EXPECT_EQ(count, 100 - 0x10);
    backend.DestroyDialogWindow(events.dialog);
}
