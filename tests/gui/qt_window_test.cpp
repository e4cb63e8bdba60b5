// The main dialog's window on the Qt backend, built from its layout: geometry, the controls'
// behaviour as the dialog manager has it, the dialog keys and the hand-off from other threads.
#include "app/Resource.h"
#include "framework/CDialog.h"
#include "framework/WindowBackend.h"
#include "framework/qt/DialogUnits.h"
#include "support/GuiWait.h"
#include "support/QtWindowDriver.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The main dialog's layout with handlers that only record what reached them.
class RecordingDialog : public CDialog
{
public:
    RecordingDialog() : CDialog(IDD_CONFIGMANAGER_DIALOG) {}

    // Kept in order of arrival. The tests mostly compare the whole list, so a notification that is
    // missing, doubled or out of place fails them alike.
    std::vector<std::string> events;

protected:
    // None of the handlers calls a base class or closes anything. A cancel therefore leaves the
    // window open, and one test can send several in a row and count them.
    void OnStart() { events.push_back("start"); }
    void OnExit() { events.push_back("exit"); }
    void OnType() { events.push_back("type"); }
    void OnFile() { events.push_back("file"); }
    void OnRadio() { events.push_back("radio"); }

    DECLARE_MESSAGE_MAP()
};

// Of the eight radio buttons only "burn fast" has an entry, so "radio" in the events stands for
// that one button, and a click on another radio leaves no trace in the list.
BEGIN_MESSAGE_MAP(RecordingDialog, CDialog)
ON_BN_CLICKED(IDC_BUTTON_ACTION, OnStart)
ON_BN_CLICKED(IDCANCEL, OnExit)
ON_CBN_SELCHANGE(IDC_COMBO_EPROMTYPE, OnType)
ON_EN_CHANGE(IDC_EDIT_FILE, OnFile)
ON_BN_CLICKED(IDC_RADIO_BURN_FAST, OnRadio)
END_MESSAGE_MAP()

class QtWindowTest : public testing::Test
{
protected:
    // The backend has to be active before Create() builds the window through it, and the driver
    // needs the handle that Create() yields. A failed ASSERT here skips the test's body, but
    // TearDown still runs.
    void SetUp() override
    {
        SetActiveBackend(&backend);
        ASSERT_TRUE(dialog.Create());
        driver.emplace(backend, dialog.GetSafeHwnd());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(driver->Window()));
        // Whatever was reported while the window was built and shown is dropped, so each test
        // starts from an empty list.
        dialog.events.clear();
    }
    // The window goes while its backend is still active; only then is the active backend cleared,
    // before the member it points to is destroyed.
    void TearDown() override
    {
        dialog.DestroyWindow();
        SetActiveBackend(nullptr);
    }

    // Reads the Qt widget itself and not the answer to a message, so a check set through SetCheck
    // is tested at the far end.
    bool Checked(int id) const { return driver->Button(id)->isChecked(); }
    // The program's way to check a button, by message. Unlike a click or a key it leaves the
    // events as they are and the other radio buttons untouched.
    void SetCheck(int id, int state)
    {
        ::SendMessageA(::GetDlgItem(dialog.GetSafeHwnd(), id), BM_SETCHECK, static_cast<WPARAM>(state), 0);
    }

    // The order of the members matters: they are destroyed from the last to the first, so the
    // driver goes before the dialog and the backend it was made from. The driver is optional
    // because it can be made only once the window exists.
    QtBackend backend;
    RecordingDialog dialog;
    std::optional<QtWindowDriver> driver;
};

// In the order in which the arrow keys walk the group: from blank check over the two burns to
// erase, then round to the first entry.
constexpr int kRadios[] = {IDC_RADIO_MASTER_SAVE,  IDC_RADIO_MASTER_COMPARE, IDC_RADIO_COPY_SAVE,
                           IDC_RADIO_COPY_COMPARE, IDC_RADIO_BLANKCHECK,     IDC_RADIO_BURN_SLOW,
                           IDC_RADIO_BURN_FAST,    IDC_RADIO_ERASE};

// The expected pixels are computed from the template with the base units of the font the window
// really has, so the test holds with whatever font the machine supplies.
TEST_F(QtWindowTest, IsBuiltFromTheLayoutInDialogUnitsOfItsFont)
{
    const DialogTemplate& layout = *dialog.GetTemplate();
    QWidget* window = driver->Window();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(layout.caption));
    const DialogBaseUnits base = BaseUnitsOf(window->font());
    const RECT client = DialogRectToPixels({0, 0, layout.rect.cx, layout.rect.cy}, base.x, base.y);
    EXPECT_EQ(window->size(), QSize(client.right, client.bottom));

    for (const ControlTemplate& control : layout.controls)
    {
        // Labels share the id IDC_STATIC, so a lookup by it cannot tell them apart. Combo boxes
        // keep their place but not their template height, which is checked separately below.
        if (control.id == IDC_STATIC || control.kind == ControlKind::ComboBox)
            continue;
        const RECT pixels = DialogRectToPixels(control.rect, base.x, base.y);
        // A RECT holds edges while a QRect takes a width and a height: edges 10 and 60 become x 10
        // and width 50.
        EXPECT_EQ(driver->Control(control.id)->geometry(),
                  QRect(pixels.left, pixels.top, pixels.right - pixels.left, pixels.bottom - pixels.top))
            << control.id;
    }
    // A drop-down list is as high as its closed box; its rectangle's height holds the open list.
    const RECT port = DialogRectToPixels(layout.Find(IDC_COMBO_PORT)->rect, base.x, base.y);
    QComboBox* portCombo = driver->Combo(IDC_COMBO_PORT);
    EXPECT_EQ(portCombo->geometry().topLeft(), QPoint(port.left, port.top));
    EXPECT_LT(portCombo->height(), port.bottom - port.top);

    EXPECT_TRUE(qobject_cast<QPushButton*>(driver->Control(IDC_BUTTON_ACTION))->isDefault());
    EXPECT_EQ(driver->Label(IDC_STATIC_STATUS)->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(driver->Label(IDC_STATIC_STATUS)->text(), "Status");
}

// The port list stands at both ends of the table, so its nine entries give eight Tab steps, the
// last of which wraps from the View button to the start.
TEST_F(QtWindowTest, LabelsMnemonicsAndTabOrderFollowTheTemplate)
{
    // The radio group is one stop, entered at its first button while none is checked.
    const std::vector<QWidget*> tabStops = {driver->Control(IDC_COMBO_PORT),
                                            driver->Control(IDC_COMBO_BITRATE),
                                            driver->Control(IDC_COMBO_EPROMTYPE),
                                            driver->Control(IDC_EDIT_FILE),
                                            driver->Control(IDC_RADIO_MASTER_SAVE),
                                            driver->Control(IDC_BUTTON_ACTION),
                                            driver->Control(IDCANCEL),
                                            driver->Control(IDC_BUTTON_VIEW),
                                            driver->Control(IDC_COMBO_PORT)};
    tabStops.front()->setFocus();
    for (std::size_t i = 0; i + 1 < tabStops.size(); ++i)
    {
        driver->PressKey(Qt::Key_Tab);
        EXPECT_TRUE(tabStops[i + 1]->hasFocus()) << i;
    }
    // The forward walk ended on the port list, which is also the last entry, so the way back
    // starts without setting the focus again. Its first step, i = 8, expects entry 7, the View
    // button.
    for (std::size_t i = tabStops.size() - 1; i > 0; --i)
    {
        driver->PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(tabStops[i - 1]->hasFocus()) << i;
    }

    std::vector<QWidget*> buddies;
    for (QLabel* label : driver->Window()->findChildren<QLabel*>())
    {
        if (label->buddy() != nullptr)
            buddies.push_back(label->buddy());
    }
    EXPECT_EQ(buddies.size(), 4u);
    // The focus is first put on another control, so that Alt+E has to move it to the type list
    // through the label's buddy.
    driver->Edit(IDC_EDIT_FILE)->setFocus();
    QTest::keyClick(driver->Window(), Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(ProcessEventsUntil([&] { return driver->Control(IDC_COMBO_EPROMTYPE)->hasFocus(); }));
}

// Entering the group with Tab only moves the focus, while an arrow key moves the focus and the
// check together. Buttons are disabled on the way to show that both skip them.
TEST_F(QtWindowTest, TabEntersTheRadioGroupAtItsCheckedButtonAndArrowsMoveTheCheckRoundIt)
{
    ::EnableWindow(::GetDlgItem(dialog.GetSafeHwnd(), IDC_RADIO_MASTER_SAVE), FALSE);
    driver->Edit(IDC_EDIT_FILE)->setFocus();
    driver->PressKey(Qt::Key_Tab);
    EXPECT_TRUE(driver->Control(IDC_RADIO_MASTER_COMPARE)->hasFocus()); // the first enabled one
    EXPECT_FALSE(Checked(IDC_RADIO_MASTER_COMPARE));

    SetCheck(IDC_RADIO_BLANKCHECK, BST_CHECKED);
    driver->Edit(IDC_EDIT_FILE)->setFocus();
    driver->PressKey(Qt::Key_Tab);
    EXPECT_TRUE(driver->Control(IDC_RADIO_BLANKCHECK)->hasFocus());

    // Down and Right go on in template order, past a disabled button, and check as they go.
    ::EnableWindow(::GetDlgItem(dialog.GetSafeHwnd(), IDC_RADIO_BURN_SLOW), FALSE);
    driver->PressKey(Qt::Key_Down);
    EXPECT_TRUE(driver->Control(IDC_RADIO_BURN_FAST)->hasFocus());
    EXPECT_TRUE(Checked(IDC_RADIO_BURN_FAST));
    EXPECT_FALSE(Checked(IDC_RADIO_BLANKCHECK));
    driver->PressKey(Qt::Key_Right);
    EXPECT_TRUE(Checked(IDC_RADIO_ERASE));
    // Round the end, past the disabled first one; Up and Left go back.
    driver->PressKey(Qt::Key_Down);
    EXPECT_TRUE(Checked(IDC_RADIO_MASTER_COMPARE));
    driver->PressKey(Qt::Key_Up);
    EXPECT_TRUE(Checked(IDC_RADIO_ERASE));
    driver->PressKey(Qt::Key_Left);
    EXPECT_TRUE(Checked(IDC_RADIO_BURN_FAST));
    // The keys went from blank check to burn fast, erase, master compare, back to erase and back
    // to burn fast. Only the two arrivals at burn fast have a handler, hence two entries.
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"radio", "radio"})); // burn fast checked twice

    // Tab leaves the group as one stop.
    driver->PressKey(Qt::Key_Tab);
    EXPECT_TRUE(driver->Control(IDC_BUTTON_ACTION)->hasFocus());
}

// Qt by itself moves the focus on when the focused widget is disabled. The dialog manager does
// not, so the backend must go on naming the disabled button as the focus and must swallow its
// keys.
TEST_F(QtWindowTest, ADisabledButtonKeepsTheFocusAndTakesNoKey)
{
    QWidget* start = driver->Control(IDC_BUTTON_ACTION);
    start->setFocus();
    const HWND startHandle = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_BUTTON_ACTION);
    ::EnableWindow(startHandle, FALSE);
    // The next control in the tab order must not inherit the focus; otherwise the Enter pressed
    // below would press Exit.
    EXPECT_FALSE(driver->Control(IDCANCEL)->hasFocus());
    EXPECT_EQ(ActiveBackend().GetFocus(dialog.GetSafeHwnd()), startHandle);
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        driver->PressKey(key);
    EXPECT_TRUE(dialog.events.empty());
    // Tab goes on from it, as from any other focused control.
    driver->PressKey(Qt::Key_Tab);
    EXPECT_TRUE(driver->Control(IDCANCEL)->hasFocus());
    start->setFocus();
    // A disabled button can keep a focus it had, but it cannot gain one: the focus stays on the
    // Exit button.
    EXPECT_FALSE(start->hasFocus());

    // Enabled again while the window still holds the focus for it, it has the focus back.
    driver->Control(IDC_EDIT_FILE)->setFocus();
    ::EnableWindow(startHandle, TRUE);
    start->setFocus();
    ::EnableWindow(startHandle, FALSE);
    ::EnableWindow(startHandle, TRUE);
    EXPECT_TRUE(start->hasFocus());
    driver->PressKey(Qt::Key_Return);
    EXPECT_EQ(dialog.events, std::vector<std::string>{"start"});
}

// Choices made by the user are exclusive across both group boxes, whereas checks set by message
// are not. The test needs both kinds, so two buttons are checked at once for a while.
TEST_F(QtWindowTest, TheEightRadioButtonsFormOneGroupAcrossBothBoxes)
{
    for (int radio : kRadios)
        EXPECT_FALSE(Checked(radio));
    driver->ClickRadioIndicator(IDC_RADIO_MASTER_SAVE);
    EXPECT_TRUE(Checked(IDC_RADIO_MASTER_SAVE));

    driver->PressSpaceOn(IDC_RADIO_BURN_FAST);
    EXPECT_TRUE(Checked(IDC_RADIO_BURN_FAST));
    EXPECT_FALSE(Checked(IDC_RADIO_MASTER_SAVE));
    // The click on master save has no handler, so the Space on burn fast is the only entry.
    EXPECT_EQ(dialog.events, std::vector<std::string>{"radio"});

    // A click on the checked one keeps it checked and still notifies.
    driver->ClickRadioIndicator(IDC_RADIO_BURN_FAST);
    EXPECT_TRUE(Checked(IDC_RADIO_BURN_FAST));
    EXPECT_EQ(dialog.events.size(), 2u);

    // The program's check touches no other button, and it may uncheck.
    SetCheck(IDC_RADIO_ERASE, BST_CHECKED);
    EXPECT_TRUE(Checked(IDC_RADIO_ERASE));
    EXPECT_TRUE(Checked(IDC_RADIO_BURN_FAST));
    SetCheck(IDC_RADIO_BURN_FAST, BST_UNCHECKED);
    EXPECT_FALSE(Checked(IDC_RADIO_BURN_FAST));
    EXPECT_EQ(dialog.events.size(), 2u);

    // A disabled radio button takes no click.
    ::EnableWindow(::GetDlgItem(dialog.GetSafeHwnd(), IDC_RADIO_BURN_SLOW), FALSE);
    driver->ClickRadioIndicator(IDC_RADIO_BURN_SLOW);
    EXPECT_FALSE(Checked(IDC_RADIO_BURN_SLOW));
}

TEST_F(QtWindowTest, ComboBoxesSortAddWithoutSelectingAndNotifyOnlyTheUsersChoice)
{
    const HWND port = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_COMBO_PORT);
    for (const char* name : {"COM2", "COM10", "COM1"})
        ::SendMessageA(port, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    QComboBox* ports = driver->Combo(IDC_COMBO_PORT);
    ASSERT_EQ(ports->count(), 3);
    // The sort compares characters, not numbers: "COM10" comes before "COM2" because '1' is less
    // than '2'.
    EXPECT_EQ(ports->itemText(0), "COM1");
    EXPECT_EQ(ports->itemText(1), "COM10");
    EXPECT_EQ(ports->itemText(2), "COM2");
    // A QComboBox selects the first item added to an empty list by itself; here the list must stay
    // without a selection until someone chooses.
    EXPECT_EQ(ports->currentIndex(), -1);

    // The template's items, in their order, unsorted.
    QComboBox* types = driver->Combo(IDC_COMBO_EPROMTYPE);
    ASSERT_EQ(types->count(), 8);
    EXPECT_EQ(types->itemText(1), "2816");
    EXPECT_EQ(types->currentIndex(), -1);

    const HWND type = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_COMBO_EPROMTYPE);
    EXPECT_EQ(::SendMessageA(type, CB_SETCURSEL, 7, 0), 7);
    // With eight items the valid indices are 0 to 7. Index 8 is refused with CB_ERR and also
    // clears the selection that the call before had set to 7.
    EXPECT_EQ(::SendMessageA(type, CB_SETCURSEL, 8, 0), CB_ERR);
    EXPECT_EQ(types->currentIndex(), -1);
    EXPECT_TRUE(dialog.events.empty());

    ASSERT_TRUE(driver->ChooseItem(IDC_COMBO_EPROMTYPE, "2732A     ( 21 V )"));
    // The user's choice lands on index 3 and Down moves it to 4. Each of the two reports a "type",
    // which the selections by message above did not.
    EXPECT_EQ(::SendMessageA(type, CB_GETCURSEL, 0, 0), 3);
    // The keyboard moves the selection of a closed list, too.
    driver->PressKeyOn(IDC_COMBO_EPROMTYPE, Qt::Key_Down);
    EXPECT_EQ(::SendMessageA(type, CB_GETCURSEL, 0, 0), 4);
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"type", "type"}));
}

TEST_F(QtWindowTest, EnterPressesTheDefaultButtonEvenFromTheFileFieldAndEscapeCancels)
{
    driver->TypeText(IDC_EDIT_FILE, "/tmp/a.bin");
    EXPECT_EQ(dialog.events.size(), std::string("/tmp/a.bin").size()); // a change per keystroke
    dialog.events.clear();

    driver->PressKeyOn(IDC_EDIT_FILE, Qt::Key_Return);
    driver->PressKeyOn(IDC_COMBO_PORT, Qt::Key_Enter);
    // On a focused push button Enter presses that one.
    driver->PressKeyOn(IDCANCEL, Qt::Key_Return);
    driver->PressKeyOn(IDC_EDIT_FILE, Qt::Key_Escape);
    // In order: Return in the file field, Enter on the port list, Return on the Exit button, and
    // Escape.
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"start", "start", "exit", "exit"}));

    // The close box takes the cancel path as well.
    dialog.events.clear();
    driver->Window()->close();
    EXPECT_EQ(dialog.events, std::vector<std::string>{"exit"});
    // Closing only asks the dialog, and its handler merely records, so the window has to stay.
    EXPECT_TRUE(driver->Window()->isVisible());

    // A disabled default button is not pressed.
    dialog.events.clear();
    ::EnableWindow(::GetDlgItem(dialog.GetSafeHwnd(), IDC_BUTTON_ACTION), FALSE);
    driver->PressKeyOn(IDC_EDIT_FILE, Qt::Key_Return);
    EXPECT_TRUE(dialog.events.empty());
}

TEST_F(QtWindowTest, TheFileFieldCompletesPathsAndItsContextMenuOpensTheFileDialogAtThePath)
{
    const TempDir folder("eprom-file-field");
    ASSERT_TRUE(folder.Write("images/rom-27256.bin", "x"));
    const HWND file = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_EDIT_FILE);
    ASSERT_TRUE(::SHAutoComplete(file, SHACF_FILESYSTEM));
    QLineEdit* edit = driver->Edit(IDC_EDIT_FILE);
    ASSERT_NE(edit->completer(), nullptr);

    driver->TypeText(IDC_EDIT_FILE, QString::fromStdString(folder.File("images/rom-")));
    // The completion is asked for anew on each pass, since the list of files may not be loaded at
    // the first.
    EXPECT_TRUE(ProcessEventsUntil(
        [&]
        {
            edit->completer()->complete();
            return edit->completer()->currentCompletion() ==
                   QString::fromStdString(folder.File("images/rom-27256.bin"));
        }));
    // An open completion list would be the active popup, and the code below looks for the menu
    // under that name.
    edit->completer()->popup()->hide();

    // The menu's last entry opens the file dialog at the field's path; the chosen file goes into
    // the field, which reports the change.
    edit->setText(QString::fromStdString(folder.File("images/new.bin")));
    dialog.events.clear();
    QString directory;
    // The menu and the file dialog each block their caller until they close. Each step is
    // therefore queued on a timer before the call that blocks, and runs inside the event loop of
    // the menu or dialog then open.
    QTimer::singleShot(
        0,
        [&]
        {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            ASSERT_EQ(menu->actions().constLast()->text(), QStringLiteral("Choose file…"));
            QTimer::singleShot(
                0,
                [&]
                {
                    auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                    ASSERT_NE(chooser, nullptr);
                    // The field names images/new.bin, which does not exist; the dialog must still
                    // open in its folder, images.
                    directory = chooser->directory().absolutePath();
                    chooser->selectFile(QString::fromStdString(folder.File("images/rom-27256.bin")));
                    // accept() is protected in QFileDialog, so it is called by name through the
                    // meta-object.
                    QMetaObject::invokeMethod(chooser, "accept");
                });
            menu->actions().constLast()->trigger();
            menu->close();
        });
    emit edit->customContextMenuRequested(QPoint(2, 2));
    EXPECT_EQ(directory, QString::fromStdString(folder.File("images")));
    EXPECT_EQ(edit->text(), QString::fromStdString(folder.File("images/rom-27256.bin")));
    EXPECT_FALSE(dialog.events.empty());
}

TEST_F(QtWindowTest, OtherThreadsSetTextsAndEnableInOrderOnTheGuiThread)
{
    const HWND status = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_STATIC_STATUS);
    const HWND start = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_BUTTON_ACTION);
    ::EnableWindow(start, FALSE);
    std::thread scheduler(
        [&]
        {
            for (int percent = 0; percent < 100; percent += 25)
                ::SetWindowTextA(status, ("Reading data  " + std::to_string(percent) + "%").c_str());
            ::SetWindowTextA(status, "Eprom content successfully saved to file.");
            ::EnableWindow(start, TRUE);
        });
    // No events are processed until the thread has ended. The join returns only because the calls
    // from the thread do not wait for the GUI thread.
    scheduler.join();
    // Enabling was the thread's last call. Once it shows, the texts sent before it must have
    // arrived too, and the label holds the last of them.
    ASSERT_TRUE(ProcessEventsUntil([&] { return driver->Control(IDC_BUTTON_ACTION)->isEnabled(); }));
    EXPECT_EQ(driver->Label(IDC_STATIC_STATUS)->text(), "Eprom content successfully saved to file.");
    EXPECT_TRUE(::IsWindowEnabled(start));
}

TEST_F(QtWindowTest, AMessageBoxFromAnotherThreadBlocksItUntilTheUserClosesIt)
{
    QString text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool callerWaited = false;
    std::future<int> answer;
    // Set up before the thread starts, so the box cannot open unnoticed. The callback reads
    // answer, which is assigned before the events that open the box are processed.
    WhenMessageBoxOpens(
        [&](QMessageBox& box)
        {
            text = box.text();
            caption = box.windowTitle();
            icon = box.icon();
            // A timeout with no waiting time means that the thread is still inside MessageBoxA
            // while the box is open.
            callerWaited = answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::timeout;
            box.button(QMessageBox::Ok)->click();
        });
    answer = std::async(std::launch::async,
                        [&]
                        {
                            return ::MessageBoxA(dialog.GetSafeHwnd(), "Error writing the specified file.",
                                                 "Error", MB_OK | MB_ICONERROR);
                        });
    // The GUI thread must keep processing events here instead of blocking in get(), because the
    // box is shown and answered on it.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(callerWaited);
    EXPECT_EQ(text, "Error writing the specified file.");
    EXPECT_EQ(caption, "Error");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(answer.get(), IDOK);
}

// Does without the fixture, because the window has to go in the middle of the test while another
// thread waits for it.
TEST(QtWindowEndTest, ThreadsWaitingForAWindowThatGoesAreReleased)
{
    QtBackend backend;
    SetActiveBackend(&backend);
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // The handles are copied while the window exists, so that they can be used after it is gone.
    const HWND window = dialog.GetSafeHwnd();
    const HWND status = ::GetDlgItem(window, IDC_STATIC_STATUS);
    std::promise<void> asking;
    // The GUI thread is busy elsewhere (no event loop runs) while the box is asked for.
    auto answer = std::async(std::launch::async,
                             [&]
                             {
                                 asking.set_value();
                                 return ::MessageBoxA(window, "text", "Error", MB_OK);
                             });
    // The promise tells only that the thread is about to ask. The request may come before or after
    // DestroyWindow, and the answer must be 0 in both cases.
    asking.get_future().wait();
    dialog.DestroyWindow();
    // Would hang here if the waiting thread were not released; 0 is the answer of a message box
    // that was not shown.
    EXPECT_EQ(answer.get(), 0);
    // A gone window takes nothing from any thread.
    EXPECT_FALSE(std::async(std::launch::async, [&] { return ::SetWindowTextA(status, "late"); }).get());
    EXPECT_EQ(
        std::async(std::launch::async, [&] { return ::MessageBoxA(window, "late", "Error", MB_OK); }).get(),
        0);
    // The refused requests must not leave a box behind that opens later.
    EXPECT_EQ(OpenMessageBox(), nullptr);
    SetActiveBackend(nullptr);
}
} // namespace
