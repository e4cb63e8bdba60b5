// The application framework on the headless backend: dialogs, data exchange, message maps,
// controls, driving a dialog as a user would, and window functions from other threads.
#include "framework/ComboBoxRules.h"
#include "framework/Framework.h"
#include "framework/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;

// The ids of the three grouped radio buttons are consecutive only for readability. A group follows
// from template order and WS_GROUP, not from the numbers, and the labels and the group box share
// -1 because no test looks them up.
constexpr int kSorted = 101;
constexpr int kPlain = 102;
constexpr int kEdit = 103;
constexpr int kRadioA = 110;
constexpr int kRadioB = 111;
constexpr int kRadioC = 112;
constexpr int kRadioOther = 113;
constexpr int kStart = 120;
constexpr int kStatus = 130;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Has no WS_GROUP, so a radio button with this style joins the group already begun in the
// template. kRadioOther adds the flag to begin a group of its own.
constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
// Out of alphabetical order, so that a combo box which sorted by mistake would show. The search
// tests rely on the positions: "b" is 0, "a" is 1, "c" is 2.
constexpr const char* kPlainItems[] = {"b", "a", "c"};

// Two labelled combo boxes; a group of an edit, three radio buttons (between them a group box)
// and the buttons; a second group of one radio button; the status line.
constexpr ControlTemplate kControls[] = {
    {-1, ControlKind::Static, "&Name", {4, 4, 40, 8}, kChild | WS_GROUP},
    {kSorted, ControlKind::ComboBox, "", {4, 14, 50, 100}, kChild | CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP},
    {kPlain,
     ControlKind::ComboBox,
     "",
     {60, 14, 50, 100},
     kChild | CBS_DROPDOWNLIST | WS_TABSTOP,
     kPlainItems},
    {-1, ControlKind::Static, "&File", {4, 30, 40, 8}, kChild | WS_GROUP},
    {kEdit, ControlKind::Edit, "", {4, 40, 100, 12}, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {kRadioA, ControlKind::RadioButton, "A", {4, 56, 40, 10}, kRadio},
    {kRadioB, ControlKind::RadioButton, "B", {4, 68, 40, 10}, kRadio},
    {-1, ControlKind::GroupBox, "Box", {50, 52, 50, 40}, kChild | BS_GROUPBOX},
    {kRadioC, ControlKind::RadioButton, "C", {54, 60, 40, 10}, kRadio},
    {kStart, ControlKind::PushButton, "Start", {4, 96, 40, 14}, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Exit", {50, 96, 40, 14}, kChild | WS_TABSTOP},
    {kRadioOther, ControlKind::RadioButton, "Other", {4, 112, 40, 10}, kRadio | WS_GROUP},
    {kStatus, ControlKind::Static, "Status", {4, 124, 100, 10}, kChild | SS_SUNKEN | WS_GROUP},
};

// The size of 120 x 140 dialog units enters the expected icon position in the test of the
// minimised dialog, so a change here must be carried over there.
constexpr DialogTemplate kLayout = {
    500, "Test dialog", "MS Sans Serif", 8, {0, 0, 120, 140}, WS_POPUP | WS_CAPTION | DS_MODALFRAME,
    0,   kControls,
};

// A dialog that logs what reaches it.
class TestDialog : public CDialog
{
public:
    TestDialog() : CDialog(kLayout) {}

    // Entries are in order of arrival, and the tests compare the whole list, so a new log line in
    // any handler changes their expected values.
    std::vector<std::string> m_Log;
    // The data exchange of the initialisation writes this into the edit, which makes "change
    // initial" the first log entry.
    CString m_Text = "initial";
    // Zero-based position among the radio buttons of the group of kRadioA; -1 means that none of
    // them is checked.
    int m_Choice = -1;
    // Read in OnInitDialog, so it has to be set before Create or DoModal.
    bool m_FocusEditAtInit = false;
    // Written by OnStart alone; the threading tests compare it with the id of the thread that runs
    // the dialog.
    std::thread::id m_HandlerThread;

    // These members have no window until DDX_Control has bound them during the initialisation, and
    // they lose it again when the dialog is destroyed.
    CComboBox m_ComboSorted;
    CComboBox m_ComboPlain;
    CEdit m_EditText;
    CButton m_RadioA;
    CButton m_BtnStart;
    CStatic m_Status;

    // The base class goes first because its data exchange binds the controls; without that,
    // SetFocus would have no window to act on. It is also why "change initial" precedes "init" in
    // the log.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_Log.push_back("init");
        if (m_FocusEditAtInit)
            m_EditText.SetFocus();
        // Returned even when the edit took the focus; the focus test expects the focus to stay
        // where it was placed.
        return TRUE;
    }

protected:
    // Serves both directions and can be entered again while it runs: setting the text of the edit
    // triggers OnChangeEdit, which calls UpdateData(TRUE) and so comes back here to read the
    // controls.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, kSorted, m_ComboSorted);
        DDX_Control(pDX, kPlain, m_ComboPlain);
        DDX_Control(pDX, kEdit, m_EditText);
        DDX_Control(pDX, kRadioA, m_RadioA);
        DDX_Control(pDX, kStart, m_BtnStart);
        DDX_Control(pDX, kStatus, m_Status);
        // The radios first: the edit's change handler exchanges everything from the controls.
        DDX_Radio(pDX, kRadioA, m_Choice);
        // Must stay behind DDX_Radio. With m_Choice at 2 and no button checked, writing the text
        // first would let the nested exchange read -1 into m_Choice, and the radio buttons would
        // then be set from that -1.
        DDX_Text(pDX, kEdit, m_Text);
    }

    // The Exit button, the Escape key and the close box all end up here. The entry is logged
    // before the base class ends the dialog.
    void OnCancel() override
    {
        m_Log.push_back("cancel");
        CDialog::OnCancel();
    }

    afx_msg void OnStart()
    {
        m_HandlerThread = std::this_thread::get_id();
        m_Log.push_back("start");
    }
    // The selection has already changed when the notification arrives, so GetCurSel gives the new
    // index.
    afx_msg void OnSelchangeSorted()
    {
        m_Log.push_back("selchange " + std::to_string(m_ComboSorted.GetCurSel()));
    }
    // The exchange comes first so that the log shows the new text. It reads every exchanged
    // control, so m_Choice is refreshed as well.
    afx_msg void OnChangeEdit()
    {
        UpdateData(TRUE);
        m_Log.push_back("change " + m_Text.Str());
    }
    afx_msg void OnClickB() { m_Log.push_back("clicked B"); }
    afx_msg void OnPaint()
    {
        if (!IsIconic())
        {
            m_Log.push_back("paint");
            CDialog::OnPaint();
            return;
        }
        // The iconic branch paints by itself and must not call the base handler too: the CPaintDC
        // begins the painting here and ends it when it leaves scope.
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        CRect rect;
        GetClientRect(&rect);
        // Centres the icon; the + 1 rounds an odd remainder up. A width of 180 and an icon of 32
        // give 149 / 2 = 74, a width of 181 gives 150 / 2 = 75.
        dc.DrawIcon((rect.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2,
                    (rect.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2, m_Icon);
    }
    afx_msg void OnDestroy()
    {
        CDialog::OnDestroy();
        m_Log.push_back("destroy");
    }

public:
    // Public because the tests pass it to SetIcon and compare it with the icons the backend
    // reports.
    HICON m_Icon = reinterpret_cast<HICON>(0x1234);

    DECLARE_MESSAGE_MAP()
};

// kPlain, kRadioA and kRadioC have no entry on purpose: the tests operate them and expect nothing
// in the log. Exit needs none either, since the base class routes IDCANCEL to OnCancel.
BEGIN_MESSAGE_MAP(TestDialog, CDialog)
ON_WM_PAINT()
ON_WM_DESTROY()
ON_BN_CLICKED(kStart, OnStart)
ON_BN_CLICKED(kRadioB, OnClickB)
ON_CBN_SELCHANGE(kSorted, OnSelchangeSorted)
ON_EN_CHANGE(kEdit, OnChangeEdit)
END_MESSAGE_MAP()

class Framework : public testing::Test
{
protected:
    // The backend has to be active before a test creates a window. GoogleTest builds a new fixture
    // for each test, so recorded texts, icons and message boxes do not carry over.
    void SetUp() override { SetActiveBackend(&m_Backend); }
    void TearDown() override { SetActiveBackend(nullptr); }

    // Shows the dialog without a modal loop and drops the entries of the initialisation, so that a
    // test sees only what it caused itself. Tests about the initialisation call Create directly.
    void Open()
    {
        ASSERT_TRUE(m_Dialog.Create());
        m_Dialog.m_Log.clear();
    }

    HeadlessBackend m_Backend;
    TestDialog m_Dialog;
};

TEST_F(Framework, CreateBuildsTheControlsAndBindsTheMembers)
{
    ASSERT_TRUE(m_Dialog.Create());
    // The edit reports the text the initialisation gave it, as Windows does.
    EXPECT_EQ(m_Dialog.m_Log, (std::vector<std::string>{"change initial", "init"}));
    EXPECT_EQ(m_Backend.Caption(), "Test dialog");
    EXPECT_EQ(m_Backend.Text(kStatus), "Status");
    EXPECT_EQ(m_Backend.Text(kEdit), "initial"); // the data exchange of the initialisation
    EXPECT_EQ(m_Backend.Items(kPlain), (std::vector<std::string>{"b", "a", "c"}));
    // Items from the template are filled in without selecting one.
    EXPECT_EQ(m_Backend.Selection(kPlain), CB_ERR);
    EXPECT_TRUE(m_Backend.IsEnabled(kStart));
    EXPECT_EQ(m_Dialog.m_BtnStart.GetSafeHwnd(), ::GetDlgItem(m_Dialog.GetSafeHwnd(), kStart));
    EXPECT_EQ(m_Dialog.m_BtnStart.GetDlgCtrlID(), kStart);
    // For a bound control the lookup returns the member object itself, not a second wrapper around
    // the same handle.
    EXPECT_EQ(m_Dialog.GetDlgItem(kStart), &m_Dialog.m_BtnStart);
    // No member is bound to this radio button, yet the lookup still yields a usable object. Only
    // an id that the template lacks gives null.
    CWnd* unbound = m_Dialog.GetDlgItem(kRadioC);
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(unbound->GetWindowText(), "C");
    EXPECT_EQ(m_Dialog.GetDlgItem(999), nullptr);
}

TEST_F(Framework, DestroyWindowRunsOnDestroyAndInvalidatesEveryHandle)
{
    Open();
    // Taken before the destruction, because the member gives up its handle then and the raw
    // functions below need the old value.
    HWND status = m_Dialog.m_Status.GetSafeHwnd();
    ASSERT_TRUE(m_Dialog.DestroyWindow());
    EXPECT_EQ(m_Dialog.m_Log, std::vector<std::string>{"destroy"});
    EXPECT_EQ(m_Dialog.m_Status.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(::IsWindow(status));
    EXPECT_FALSE(::SetWindowTextA(status, "late"));
    EXPECT_FALSE(::EnableWindow(status, FALSE));
    char buffer[8] = "x";
    EXPECT_EQ(::GetWindowTextA(status, buffer, sizeof buffer), 0);
    EXPECT_EQ(m_Backend.Text(kStatus), "Status"); // the last dialog stays readable
    EXPECT_FALSE(m_Backend.IsOpen());
}

TEST_F(Framework, FocusGoesToTheFirstTabStopUnlessInitialisationPlacedIt)
{
    ASSERT_TRUE(m_Dialog.Create());
    EXPECT_EQ(m_Backend.FocusedControlId(), kSorted);
    // The backend is queried by control id alone, so the first dialog is closed before the second
    // one opens.
    m_Dialog.DestroyWindow();

    TestDialog focusing;
    focusing.m_FocusEditAtInit = true;
    ASSERT_TRUE(focusing.Create());
    EXPECT_EQ(m_Backend.FocusedControlId(), kEdit);
    focusing.GotoDlgCtrl(&focusing.m_ComboPlain);
    EXPECT_EQ(m_Backend.FocusedControlId(), kPlain);
}

TEST_F(Framework, SortedComboBoxPlacesItemsIgnoringCase)
{
    Open();
    CComboBox& combo = m_Dialog.m_ComboSorted;
    EXPECT_EQ(combo.AddString("COM2"), 0);
    // Characters are compared one by one, not as numbers: "COM10" goes before "COM2" because '1'
    // is less than '2'. "com1" then goes before "COM10" as its beginning, and "TTYUSB0" lands
    // behind all three at 3.
    EXPECT_EQ(combo.AddString("COM10"), 0);
    EXPECT_EQ(combo.AddString("com1"), 0);
    EXPECT_EQ(combo.AddString("TTYUSB0"), 3);
    EXPECT_EQ(m_Backend.Items(kSorted), (std::vector<std::string>{"com1", "COM10", "COM2", "TTYUSB0"}));
    EXPECT_EQ(combo.GetCount(), 4);

    // The unsorted one keeps the order of adding.
    EXPECT_EQ(m_Dialog.m_ComboPlain.AddString("0"), 3);
    EXPECT_EQ(m_Backend.Items(kPlain).back(), "0");

    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
}

TEST_F(Framework, ComboBoxSearchAndSelection)
{
    Open();
    CComboBox& combo = m_Dialog.m_ComboPlain; // "b", "a", "c"
    // The list is now "b", "a", "c", "Apple", "apple". The last two differ only in case, so the
    // result shows where a search began.
    combo.AddString("Apple");
    combo.AddString("apple");

    struct Case
    {
        const char* text;
        // The search begins behind this index and wraps around at the end; -1 searches from the
        // first item.
        int start;
        int exact;
        int prefix;
    };
    // "apple" from 3 looks at 4 first and finds it; from 4 it wraps to the top and stops at 3. "A"
    // as a prefix stops at "a" in position 1, before "Apple". The empty text is a prefix of the
    // very first item but equals none.
    const Case cases[] = {
        {"A", -1, 1, 1},       {"APPLE", -1, 3, 3},       {"apple", 3, 4, 4},  {"apple", 4, 3, 3},
        {"ap", -1, CB_ERR, 3}, {"x", -1, CB_ERR, CB_ERR}, {"", -1, CB_ERR, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(combo.FindStringExact(c.start, c.text), c.exact) << c.text << " from " << c.start;
        EXPECT_EQ(combo.FindString(c.start, c.text), c.prefix) << c.text << " from " << c.start;
    }

    // Matches by prefix, like FindString, and selects the item it finds.
    EXPECT_EQ(combo.SelectString(-1, "APP"), 3);
    EXPECT_EQ(combo.GetCurSel(), 3);
    EXPECT_EQ(combo.SelectString(-1, "zzz"), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), 3) << "a failed search keeps the selection";

    CString text;
    // The return value is the length of the text, so 5 for "Apple"; a bad index returns CB_ERR and
    // empties the string.
    EXPECT_EQ(combo.GetLBText(3, text), 5);
    EXPECT_EQ(text, "Apple");
    EXPECT_EQ(combo.GetLBText(9, text), CB_ERR);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(combo.GetLBTextLen(0), 1);

    // A valid selection comes first, so that the clearing by the bad index can be seen.
    EXPECT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(combo.SetCurSel(7), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR) << "an index out of range clears the selection";
    EXPECT_TRUE(m_Dialog.m_Log.empty()) << "the program's selection does not notify";
}

TEST_F(Framework, TextExchangeRunsBothWays)
{
    Open();
    m_Dialog.m_Text = "towards the control";
    m_Dialog.UpdateData(FALSE);
    EXPECT_EQ(m_Backend.Text(kEdit), "towards the control");
    m_Dialog.m_EditText.SetWindowText("from the control");
    // Setting the control's text has already updated m_Text through OnChangeEdit. It is emptied
    // here so that only the explicit exchange below can fill it.
    m_Dialog.m_Text = "";
    m_Dialog.UpdateData(TRUE);
    EXPECT_EQ(m_Dialog.m_Text, "from the control");
}

TEST_F(Framework, RadioExchangeCoversTheGroupAcrossTheGroupBox)
{
    Open();
    m_Backend.CheckRadio(kRadioOther);
    m_Dialog.UpdateData(TRUE);
    EXPECT_EQ(m_Dialog.m_Choice, -1) << "a radio of the next group is not part of it";

    // Only radio buttons count, so the group box between B and C takes no number: A is 0, B is 1,
    // C is 2.
    m_Dialog.m_Choice = 2;
    m_Dialog.UpdateData(FALSE);
    EXPECT_TRUE(m_Backend.IsChecked(kRadioC));
    EXPECT_FALSE(m_Backend.IsChecked(kRadioA));
    EXPECT_TRUE(m_Backend.IsChecked(kRadioOther));

    // Acts as the user and therefore also unchecks C; otherwise two buttons of the group would be
    // checked during the exchange.
    m_Backend.CheckRadio(kRadioA);
    m_Dialog.UpdateData(TRUE);
    EXPECT_EQ(m_Dialog.m_Choice, 0);
}

TEST_F(Framework, CheckingARadioUnchecksOnlyItsGroup)
{
    Open();
    EXPECT_TRUE(m_Backend.CheckRadio(kRadioOther));
    EXPECT_TRUE(m_Backend.CheckRadio(kRadioA));
    EXPECT_TRUE(m_Backend.Click(kRadioB));
    EXPECT_FALSE(m_Backend.IsChecked(kRadioA));
    EXPECT_TRUE(m_Backend.IsChecked(kRadioB));
    EXPECT_TRUE(m_Backend.IsChecked(kRadioOther));
    // Checking Other and A left no trace, since neither has a handler in the message map.
    EXPECT_EQ(m_Dialog.m_Log, std::vector<std::string>{"clicked B"});
    EXPECT_EQ(m_Backend.FocusedControlId(), kRadioB);

    // The program's SetCheck touches only the one button.
    m_Dialog.m_RadioA.SetCheck(BST_CHECKED);
    // B stays checked next to A: the exclusion within a group belongs to a user's click, not to
    // BM_SETCHECK.
    EXPECT_TRUE(m_Backend.IsChecked(kRadioB));
    EXPECT_EQ(m_Dialog.m_RadioA.GetCheck(), BST_CHECKED);

    // A disabled radio cannot be clicked.
    m_Dialog.m_RadioA.SetCheck(BST_UNCHECKED);
    // The button was unchecked just before, so a refused click can be told from one that went
    // through.
    m_Dialog.m_RadioA.EnableWindow(FALSE);
    EXPECT_FALSE(m_Backend.CheckRadio(kRadioA));
    EXPECT_FALSE(m_Backend.IsChecked(kRadioA));
    EXPECT_FALSE(m_Backend.CheckRadio(kStart)) << "not a radio button";
}

TEST_F(Framework, UserActionsReachTheMessageMap)
{
    Open();
    EXPECT_TRUE(m_Backend.Click(kStart));
    EXPECT_TRUE(m_Backend.SelectItem(kSorted, "x") == false) << "no such item";
    // Filling the list does not notify. "x" is at 0 and "y" at 1, hence "selchange 1" and then
    // "selchange 0" in the log.
    m_Dialog.m_ComboSorted.AddString("x");
    m_Dialog.m_ComboSorted.AddString("y");
    EXPECT_TRUE(m_Backend.SelectItem(kSorted, "y"));
    EXPECT_TRUE(m_Backend.SelectIndex(kSorted, 0));
    EXPECT_EQ(m_Backend.SelectedText(kSorted), "x");
    // The text is replaced as a whole with a single notification, not one for each character.
    EXPECT_TRUE(m_Backend.TypeText(kEdit, "typed"));
    EXPECT_TRUE(m_Backend.SelectItem(kPlain, "c")) << "a combo box without handler";
    EXPECT_EQ(m_Dialog.m_Log,
              (std::vector<std::string>{"start", "selchange 1", "selchange 0", "change typed"}));
    EXPECT_EQ(m_Dialog.m_Text, "typed");
}

TEST_F(Framework, TheProgramsTextChangeOfAnEditNotifiesToo)
{
    Open();
    m_Dialog.m_EditText.SetWindowText("set");
    EXPECT_EQ(m_Dialog.m_Log, std::vector<std::string>{"change set"});
    // The history begins with the text from the data exchange; the empty text of the template is
    // not part of it.
    EXPECT_EQ(m_Backend.TextHistory(kEdit), (std::vector<std::string>{"initial", "set"}));
}

TEST_F(Framework, DisabledControlsRefuseTheUser)
{
    Open();
    m_Dialog.m_BtnStart.EnableWindow(FALSE);
    m_Dialog.m_EditText.EnableWindow(FALSE);
    m_Dialog.m_ComboPlain.EnableWindow(FALSE);
    EXPECT_FALSE(m_Backend.Click(kStart));
    EXPECT_FALSE(m_Backend.TypeText(kEdit, "no"));
    EXPECT_FALSE(m_Backend.SelectItem(kPlain, "a"));
    EXPECT_FALSE(m_Backend.Click(999));
    EXPECT_TRUE(m_Dialog.m_Log.empty());
    EXPECT_TRUE(::EnableWindow(m_Dialog.m_BtnStart, TRUE)) << "it was disabled";
    // EnableWindow reports whether the window was disabled before the call, so the same call gives
    // TRUE first and FALSE the second time.
    EXPECT_FALSE(::EnableWindow(m_Dialog.m_BtnStart, TRUE));
    EXPECT_TRUE(m_Dialog.m_BtnStart.IsWindowEnabled());
}

TEST_F(Framework, DialogKeys)
{
    struct Case
    {
        const char* name;
        int focus; // control that has the focus
        bool startEnabled;
        int key;
        std::vector<std::string> log;
    };
    // In the third row the focused Exit button wins over Start, although Start is the default
    // button.
    const Case cases[] = {
        {"Enter in the edit presses the default button", kEdit, true, VK_RETURN, {"start"}},
        {"Enter does nothing while the default button is disabled", kEdit, false, VK_RETURN, {}},
        {"Enter on a focused push button presses it", IDCANCEL, true, VK_RETURN, {"cancel"}},
        {"Escape cancels", kEdit, true, VK_ESCAPE, {"cancel"}},
    };
    for (const Case& c : cases)
    {
        // Two of the rows cancel the dialog, so each row gets a new one.
        TestDialog dialog;
        ASSERT_TRUE(dialog.Create());
        dialog.m_Log.clear();
        ::SetFocus(::GetDlgItem(dialog, c.focus));
        dialog.m_BtnStart.EnableWindow(c.startEnabled);
        m_Backend.PressKey(c.key);
        EXPECT_EQ(dialog.m_Log, c.log) << c.name;
    }
    TestDialog closing;
    ASSERT_TRUE(closing.Create());
    m_Backend.CloseWindow();
    // The log was not cleared here and still holds the entries of the initialisation, so only the
    // last one is checked.
    EXPECT_EQ(closing.m_Log.back(), "cancel") << "the close box cancels";
    EXPECT_EQ(closing.GetResult(), IDCANCEL);
}

TEST_F(Framework, ModalLoopRunsUntilEndDialogThenDestroysTheWindow)
{
    // DoModal blocks this thread, so the user's actions are handed over beforehand and run once
    // the loop has started. The last of them must end the dialog, or DoModal would not return.
    m_Backend.SetModalLoopStartHandler(
        [&]
        {
            EXPECT_TRUE(m_Backend.IsOpen());
            m_Backend.TypeText(kEdit, "abc");
            m_Backend.PressKey(VK_RETURN);
            m_Backend.Click(IDCANCEL);
        });
    EXPECT_EQ(m_Dialog.DoModal(), IDCANCEL);
    // "destroy" follows "cancel": ending the dialog only stops the loop, and the window is
    // destroyed after that.
    EXPECT_EQ(m_Dialog.m_Log, (std::vector<std::string>{"change initial", "init", "change abc", "start",
                                                        "cancel", "destroy"}));
    EXPECT_EQ(m_Dialog.GetSafeHwnd(), nullptr);
    EXPECT_EQ(m_Backend.Text(kEdit), "abc");
}

TEST_F(Framework, DefaultOkExchangesAndEnds)
{
    // The button lacks BS_DEFPUSHBUTTON, so Enter has no default button to press and falls back to
    // IDOK.
    static constexpr ControlTemplate controls[] = {
        {kEdit, ControlKind::Edit, "", {4, 4, 80, 12}, kChild | WS_TABSTOP},
        {IDOK, ControlKind::PushButton, "OK", {4, 20, 40, 14}, kChild | WS_TABSTOP},
    };
    static constexpr DialogTemplate layout = {501,      "Plain", "MS Sans Serif", 8, {0, 0, 90, 40},
                                              WS_POPUP, 0,       controls};
    class PlainDialog : public CDialog
    {
    public:
        PlainDialog(const DialogTemplate& layout) : CDialog(layout) {}
        CString m_Text;

    protected:
        // This dialog has no change handler, so the typed text can reach m_Text only through the
        // exchange that the default OK handling performs.
        void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, kEdit, m_Text); }
    } dialog(layout);
    m_Backend.SetModalLoopStartHandler(
        [&]
        {
            m_Backend.TypeText(kEdit, "kept");
            m_Backend.PressKey(VK_RETURN); // no default button: IDOK
        });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_Text, "kept");
}

TEST_F(Framework, EndDialogDuringInitialisationSkipsTheModalLoop)
{
    class EndingDialog : public CDialog
    {
    public:
        EndingDialog() : CDialog(kLayout) {}
        BOOL OnInitDialog() override
        {
            CDialog::OnInitDialog();
            // The result is set before a loop exists. DoModal still has to return it and destroy
            // the window.
            EndDialog(IDOK);
            return TRUE;
        }
    } dialog;
    bool loopStarted = false;
    m_Backend.SetModalLoopStartHandler([&] { loopStarted = true; });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(loopStarted);
    EXPECT_FALSE(m_Backend.IsOpen());
}

TEST_F(Framework, UnknownTemplateCannotBeShown)
{
    // No template has this id, so both ways of showing the dialog report failure: DoModal with -1,
    // Create with FALSE.
    CDialog dialog(9999u);
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_FALSE(dialog.Create());
}

TEST_F(Framework, DrivingFromAnotherThreadRunsHandlersOnTheGuiThread)
{
    // A plain variable is enough: the GUI thread writes it and this thread reads it only after the
    // join.
    std::thread::id guiThread;
    std::atomic<INT_PTR> result{0};
    std::thread gui(
        [&]
        {
            guiThread = std::this_thread::get_id();
            result = m_Dialog.DoModal();
        });
    // The controls cannot be driven until the other thread has created the dialog and entered its
    // loop.
    ASSERT_TRUE(m_Backend.WaitFor([&] { return m_Backend.InModalLoop(); }, 10s));
    EXPECT_TRUE(m_Backend.Click(kStart));
    EXPECT_TRUE(m_Backend.TypeText(kEdit, "remote"));
    // The GUI thread owns m_Text while the loop runs, so it is read through Invoke and not
    // directly from here.
    m_Backend.Invoke([&] { EXPECT_EQ(m_Dialog.m_Text, "remote"); });
    m_Backend.PressKey(VK_ESCAPE);
    // Ends the sharing: the log and the handler's thread id may be read directly from here on.
    gui.join();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(m_Dialog.m_HandlerThread, guiThread);
    EXPECT_EQ(m_Dialog.m_Log.back(), "destroy");
}

TEST_F(Framework, WaitingOnTheGuiThreadCarriesOutDrivingFromOtherThreads)
{
    m_Backend.SetModalLoopStartHandler(
        [&]
        {
            // This lambda occupies the GUI thread, and the click from the driver needs that same
            // thread. Only WaitFor can let it through; joining first would leave both threads
            // waiting for each other.
            std::thread driver([&] { m_Backend.Click(kStart); });
            EXPECT_TRUE(m_Backend.WaitFor(
                [&] { return !m_Dialog.m_Log.empty() && m_Dialog.m_Log.back() == "start"; }, 10s));
            driver.join();
            m_Backend.Click(IDCANCEL);
        });
    m_Dialog.DoModal();
    EXPECT_EQ(m_Dialog.m_HandlerThread, std::this_thread::get_id());
}

// The scheduler thread touches the windows only through raw handles while the GUI thread runs
// the modal loop; the sanitizer build checks that this is free of data races.
TEST_F(Framework, RawHandleFunctionsWorkFromAnotherThread)
{
    std::vector<std::string> seen;
    // Guards the list because the text changes come from the worker while the list belongs to the
    // test's thread.
    std::mutex seenMutex;
    m_Backend.SetTextChangeHandler(
        [&](int id, const std::string& text)
        {
            std::lock_guard lock(seenMutex);
            if (id == kStatus)
                seen.push_back(text);
        });
    // Queued before the worker starts, so the answer is ready whenever its message box comes up.
    m_Backend.QueueMessageBoxAnswer(IDCANCEL);
    std::atomic<int> answer{0};
    m_Backend.SetModalLoopStartHandler(
        [&]
        {
            // The handles are fetched on the GUI thread, so the worker never touches the window
            // objects themselves.
            HWND status = m_Dialog.m_Status.GetSafeHwnd();
            HWND start = m_Dialog.m_BtnStart.GetSafeHwnd();
            HWND dialog = m_Dialog.GetSafeHwnd();
            // Disabled so that enabling it again, the worker's last step, can serve as the signal
            // that all its calls are done.
            m_Dialog.m_BtnStart.EnableWindow(FALSE);
            std::thread worker(
                [&]
                {
                    for (int n = 0; n < 50; ++n)
                        ::SetWindowTextA(status, ("step " + std::to_string(n)).c_str());
                    answer = ::MessageBoxA(dialog, "text", "Error", MB_OK | MB_ICONERROR);
                    ::EnableWindow(start, TRUE);
                });
            EXPECT_TRUE(m_Backend.WaitFor([&] { return m_Backend.IsEnabled(kStart); }, 10s));
            worker.join();
            m_Backend.Click(IDCANCEL);
        });
    m_Dialog.DoModal();
    EXPECT_EQ(answer, IDCANCEL);
    const auto history = m_Backend.TextHistory(kStatus);
    // One entry for each of the 50 steps; the label "Status" from the template does not count as a
    // change.
    ASSERT_EQ(history.size(), 50u);
    EXPECT_EQ(history.back(), "step 49");
    EXPECT_EQ(seen.size(), 50u);
    ASSERT_EQ(m_Backend.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_Backend.MessageBoxes()[0].owner, m_Backend.CurrentDialog());
}

TEST_F(Framework, MessageBoxAnswers)
{
    Open();
    m_Backend.QueueMessageBoxAnswer(IDNO);
    // Answers are tried in order: a queued one here, then the handler, and without either the box
    // is written to stderr and answered with IDOK.
    EXPECT_EQ(m_Dialog.MessageBox("queued", "Q", MB_YESNO), IDNO);

    std::string handled;
    m_Backend.SetMessageBoxHandler(
        [&](const RecordedMessageBox& box)
        {
            handled = box.caption + "/" + box.text;
            return IDYES;
        });
    EXPECT_EQ(m_Dialog.MessageBox("by handler", "H", MB_YESNO), IDYES);
    EXPECT_EQ(handled, "H/by handler");
    // Removed so that the next box takes the default path.
    m_Backend.SetMessageBoxHandler(nullptr);

    testing::internal::CaptureStderr();
    EXPECT_EQ(::MessageBoxA(m_Dialog, "No port selected.", "Error", MB_ICONERROR), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: No port selected.\n");

    const auto boxes = m_Backend.MessageBoxes();
    // Every box is recorded, however it was answered, so the one printed to stderr is at index 2.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].caption, "Error");
    EXPECT_EQ(boxes[2].text, "No port selected.");
    EXPECT_EQ(boxes[2].type, MB_ICONERROR);
    m_Backend.ClearMessageBoxes();
    EXPECT_TRUE(m_Backend.MessageBoxes().empty());
}

TEST_F(Framework, MinimisedDialogPaintsItsIconInTheMiddle)
{
    Open();
    m_Dialog.SetIcon(m_Dialog.m_Icon, TRUE);
    // SetIcon returns the icon it replaces. The small one had not been set yet, and the large one
    // set just before does not count.
    EXPECT_EQ(m_Dialog.SetIcon(m_Dialog.m_Icon, FALSE), nullptr);
    EXPECT_EQ(m_Backend.Icon(true), m_Dialog.m_Icon);
    EXPECT_EQ(m_Backend.Icon(false), m_Dialog.m_Icon);

    m_Backend.Paint();
    EXPECT_EQ(m_Dialog.m_Log, std::vector<std::string>{"paint"});
    EXPECT_TRUE(m_Backend.DrawnIcons().empty());

    m_Backend.SetIconic(true);
    // Becoming iconic causes the painting by itself; no call of Paint is needed for the icon to be
    // drawn.
    const auto drawn = m_Backend.DrawnIcons();
    ASSERT_EQ(drawn.size(), 1u);
    // 120 x 140 dialog units are 180 x 228 pixels with the headless base units 6 x 13.
    EXPECT_EQ(drawn[0].x, (180 - 32 + 1) / 2);
    // The height is 140 * 13 / 8 = 227.5, rounded to 228, which puts the icon at 197 / 2 = 98; the
    // x above comes to 149 / 2 = 74.
    EXPECT_EQ(drawn[0].y, (228 - 32 + 1) / 2);
    EXPECT_EQ(drawn[0].icon, m_Dialog.m_Icon);
}

TEST_F(Framework, SendMessageOnRawHandles)
{
    Open();
    HWND combo = m_Dialog.m_ComboPlain;
    EXPECT_EQ(::SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(::SendMessageA(combo, CB_SETCURSEL, 2, 0), 2);
    char item[8] = {};
    EXPECT_EQ(::SendMessageA(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(item)), 1);
    EXPECT_STREQ(item, "c");
    HWND radio = m_Dialog.m_RadioA;
    ::SendMessageA(radio, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(::SendMessageA(radio, BM_GETCHECK, 0, 0), BST_CHECKED);
    ::SendMessageA(m_Dialog.m_Status, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Ready"));
    // Room for three characters and the terminator, so "Ready" is cut to "Rea" and 3 is returned.
    // WM_GETTEXTLENGTH still reports the full 5.
    char text[4] = {};
    EXPECT_EQ(::SendMessageA(m_Dialog.m_Status, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 3);
    EXPECT_STREQ(text, "Rea");
    EXPECT_EQ(::SendMessageA(m_Dialog.m_Status, WM_GETTEXTLENGTH, 0, 0), 5);
    EXPECT_EQ(::SendMessageA(m_Dialog.m_Status, CB_GETCOUNT, 0, 0), CB_ERR) << "not a combo box";
}

TEST(ComboBoxRules, SortOrderAndMatching)
{
    EXPECT_LT(CompareComboItems("COM1", "COM10"), 0);
    EXPECT_LT(CompareComboItems("COM10", "com2"), 0);
    EXPECT_EQ(CompareComboItems("ttyUSB0", "TTYUSB0"), 0);
    EXPECT_GT(CompareComboItems("b", "A"), 0);
    // "b" equals "B" at 1 and goes behind it, so equal items keep the order in which they were
    // added.
    EXPECT_EQ(SortedInsertPosition({"a", "B", "c"}, "b"), 2) << "after an equal item";
    EXPECT_TRUE(ComboItemEquals("COM3", "com3"));
    EXPECT_FALSE(ComboItemEquals("COM3", "COM"));
    EXPECT_TRUE(ComboItemBeginsWith("2732A     ( 21 V )", "2732a"));
}

TEST(DialogTemplateRules, GroupsDefaultButtonAndPixels)
{
    EXPECT_EQ(kLayout.DefaultButtonId(), kStart);
    std::vector<int> ids;
    // The lookup starts from the last member and must also find those before it. It returns
    // positions in the template, not ids, and leaves out the edit and the group box in between.
    for (const int index : kLayout.RadioGroupOf(kLayout.IndexOf(kRadioC)))
        ids.push_back(kLayout.controls[static_cast<size_t>(index)].id);
    EXPECT_EQ(ids, (std::vector<int>{kRadioA, kRadioB, kRadioC}));
    EXPECT_EQ(kLayout.RadioGroupOf(kLayout.IndexOf(kRadioOther)).size(), 1u);
    // Rounded to the nearest pixel: 10.5, 22.75, 76.5 and 42.25.
    const RECT pixels = DialogRectToPixels({7, 14, 44, 12}, 6, 13);
    EXPECT_EQ(pixels.left, 11);
    EXPECT_EQ(pixels.top, 23);
    EXPECT_EQ(pixels.right, 77);
    // The edge is converted as a whole: (14 + 12) * 13 / 8 = 42.25 gives 42. Adding the rounded
    // height of 20 to the rounded top of 23 would give 43.
    EXPECT_EQ(pixels.bottom, 42);
}
} // namespace
