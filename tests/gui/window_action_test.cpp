// The program's window on the Qt backend against the burner emulator on a real pseudo-terminal:
// what a user does in the window, from the layout on screen to the action's end.
#include "support/GuiWait.h"
#include "support/QtWindowDriver.h"

#include "app/ConfigManagerDlg.h"
#include "app/ProgramFolder.h"
#include "app/Resource.h"
#include "framework/qt/CloseOnSignals.h"
#include "port/c_Port.h"
#include "support/BurnerInFolder.h"
#include "support/FileSizeLimit.h"
#include "support/PseudoTerminal.h"
#include "support/RandomImage.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"
#include "support/UserWithoutAccess.h"
#include "system/c_System.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace
{
const QString k2716 = QStringLiteral("2716       ( 25 V )");
const QString k27256 = QStringLiteral("27256     ( 12 V )");
const QString kSaved = QStringLiteral("Eprom content successfully saved to file.");

class WindowActionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        PointUserFoldersInto(m_Environment, m_Folder);
        SetProgramFolderOverride((m_Folder.Path() + "/").c_str());
        SetActiveBackend(&m_Backend);
    }
    void TearDown() override
    {
        SetActiveBackend(nullptr);
        SetProgramFolderOverride("");
    }

    // The dialog's window, with the emulator's port in its port list, as the program offers it.
    // The emulator with a 27256 in socket "Master" that answers each block a tenth of a second late.
    void StartASlowBurner(unsigned seed)
    {
        ASSERT_TRUE(m_Folder.Write("master.bin", RandomImage(32768, seed)));
        BurnerSimConfig slow;
        slow.Faults.Delay = std::chrono::milliseconds(100);
        ASSERT_TRUE(m_Burner.Start(slow));
    }

    // In the modal loop of dialog, as the program runs it: the slow burner's chip being saved.
    void StartASaveIn(CConfigManagerDlg& dialog)
    {
        m_Driver.emplace(m_Backend, dialog.GetSafeHwnd());
        dialog.m_ComboPort.AddString(m_Burner.PortName().c_str());
        Choose(k27256, IDC_RADIO_MASTER_SAVE);
        m_Driver->ClickButton(IDC_BUTTON_ACTION);
        ProcessEventsUntil([&] { return Status().startsWith("Reading data"); });
    }

    void OpenWindow()
    {
        m_Dialog = std::make_unique<CConfigManagerDlg>();
        ASSERT_TRUE(m_Dialog->Create());
        m_Driver.emplace(m_Backend, m_Dialog->GetSafeHwnd());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_Driver->Window()));
        m_Dialog->m_ComboPort.AddString(m_Burner.PortName().c_str());
    }

    void CloseWindow()
    {
        if (m_Dialog)
            m_Dialog->DestroyWindow();
        m_Dialog.reset();
    }

    // Chooses the port, the type and the file, and the action by its radio button's indicator.
    void Choose(const QString& type, int radioId)
    {
        ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_PORT, QString::fromStdString(m_Burner.PortName())));
        ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_EPROMTYPE, type));
        m_Driver->TypeText(IDC_EDIT_FILE, QString::fromStdString(DataFile()));
        m_Driver->ClickRadioIndicator(radioId);
        ASSERT_TRUE(m_Driver->Button(radioId)->isChecked());
    }

    QString Status() const { return m_Driver->Label(IDC_STATIC_STATUS)->text(); }
    bool StartEnabled() const { return m_Driver->Control(IDC_BUTTON_ACTION)->isEnabled(); }
    bool WaitForTheEnd(const QString& status)
    {
        return ProcessEventsUntil([&] { return Status() == status && StartEnabled() && !g_Port.IsOpen(); },
                                  std::chrono::seconds(30));
    }
    std::string DataFile() const { return m_Folder.File("image.bin"); }

    TempDir m_Folder{"eprom-window"};
    ScopedEnvironment m_Environment;
    QtBackend m_Backend;
    BurnerInFolder m_Burner{m_Folder};
    std::unique_ptr<CConfigManagerDlg> m_Dialog;
    std::optional<QtWindowDriver> m_Driver;
};

TEST_F(WindowActionTest, ASaveStartedInTheWindowEndsWithItsResultAndStartEnabledAgain)
{
    const std::string chip = RandomImage(2048, 1);
    ASSERT_TRUE(m_Folder.Write("master.bin", chip));
    ASSERT_TRUE(m_Burner.Start());
    OpenWindow();
    EXPECT_EQ(m_Driver->Window()->windowTitle(), "Dravik Eprom Burner by Vantrix");
    EXPECT_FALSE(m_Driver->Window()->windowIcon().isNull());
    EXPECT_TRUE(m_Driver->Edit(IDC_EDIT_FILE)->hasFocus());
    Choose(k2716, IDC_RADIO_MASTER_SAVE);

    m_Driver->ClickButton(IDC_BUTTON_ACTION);
    const bool disabledWhileRunning = !StartEnabled();
    ASSERT_TRUE(WaitForTheEnd(kSaved)) << Status().toStdString();
    EXPECT_TRUE(disabledWhileRunning);
    EXPECT_EQ(m_Folder.Read("image.bin"), chip);

    const QString screenshot = QStringLiteral(EPROM_BINARY_DIR "/tests/gui/eprom-burner-window.png");
    EXPECT_TRUE(m_Driver->SaveScreenshot(screenshot)) << screenshot.toStdString();
    CloseWindow();
}

TEST_F(WindowActionTest, ASaveThatCannotWriteShowsItsMessageBoxFromTheSchedulerThread)
{
    ASSERT_TRUE(m_Folder.Write("master.bin", RandomImage(32768, 2)));
    ASSERT_TRUE(m_Burner.Start());
    OpenWindow();
    Choose(k27256, IDC_RADIO_MASTER_SAVE);

    QString text;
    bool onTheStatusEmpty = false;
    WhenMessageBoxOpens(
        [&](QMessageBox& box)
        {
            text = box.text();
            // The scheduler thread waits in the box: the action has not ended yet.
            onTheStatusEmpty = Status().isEmpty() && !StartEnabled() && g_Port.IsOpen();
            box.button(QMessageBox::Ok)->click();
        });
    {
        const FileSizeLimit diskFull(1000);
        m_Driver->ClickButton(IDC_BUTTON_ACTION);
        ASSERT_TRUE(WaitForTheEnd(QString())) << Status().toStdString();
    }
    EXPECT_EQ(text, "Error writing the specified file.");
    EXPECT_TRUE(onTheStatusEmpty);
    CloseWindow();
}

// The question that closing asks while an action runs, as the user meets it.
struct StopQuestion
{
    bool asked = false;
    QString text;
    bool yesAndNo = false;
    bool noIsDefault = false;
    bool ownedByTheWindow = false;
    bool runningMeanwhile = false;
};

// Answers the next message box with the button, after noting what it asked.
void AnswerTheQuestion(StopQuestion& seen, QMessageBox::StandardButton answer, QWidget* window,
                       const CConfigManagerDlg& dialog)
{
    WhenMessageBoxOpens(
        [&seen, answer, window, &dialog](QMessageBox& box)
        {
            seen.asked = true;
            seen.text = box.text();
            seen.yesAndNo = box.standardButtons() == (QMessageBox::Yes | QMessageBox::No);
            seen.noIsDefault = box.defaultButton() == box.button(QMessageBox::No);
            seen.ownedByTheWindow = box.parentWidget() == window;
            seen.runningMeanwhile = dialog.IsActionRunning();
            box.button(answer)->click();
        });
}

class SlowWindowActionTest : public WindowActionTest
{
protected:
    // A save of a 2732 whose eight blocks each take a quarter of a second, running in the window.
    void StartASlowSave()
    {
        ASSERT_TRUE(m_Folder.Write("master.bin", RandomImage(4096, 3)));
        BurnerSimConfig slow;
        slow.Faults.Delay = std::chrono::milliseconds(250);
        ASSERT_TRUE(m_Burner.Start(slow));
        OpenWindow();
        Choose(QStringLiteral("2732       ( 25 V )"), IDC_RADIO_MASTER_SAVE);
        m_Driver->ClickButton(IDC_BUTTON_ACTION);
        ASSERT_TRUE(m_Dialog->IsActionRunning());
    }
};

TEST_F(SlowWindowActionTest, EnterAndSpaceDuringAnActionPressNothingTheFocusStaysOnTheDisabledStart)
{
    StartASlowSave();
    const HWND start = ::GetDlgItem(m_Dialog->GetSafeHwnd(), IDC_BUTTON_ACTION);
    EXPECT_EQ(ActiveBackend().GetFocus(m_Dialog->GetSafeHwnd()), start);
    EXPECT_FALSE(m_Driver->Control(IDCANCEL)->hasFocus());

    bool boxOpened = false;
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
    {
        m_Driver->PressKey(key);
        boxOpened = boxOpened || OpenMessageBox() != nullptr;
    }
    EXPECT_FALSE(boxOpened);
    EXPECT_TRUE(m_Dialog->IsActionRunning());
    EXPECT_EQ(ActiveBackend().GetFocus(m_Dialog->GetSafeHwnd()), start);

    ASSERT_TRUE(WaitForTheEnd(kSaved)) << Status().toStdString();
    EXPECT_TRUE(m_Driver->Window()->isVisible());
    // Enabled again, Start has the focus back, as it never lost it.
    EXPECT_TRUE(m_Driver->Control(IDC_BUTTON_ACTION)->hasFocus());
    CloseWindow();
}

TEST_F(SlowWindowActionTest, EveryWayOfClosingAsksFirstAndNoLeavesTheActionRunning)
{
    StartASlowSave();
    struct Way
    {
        const char* name;
        std::function<void()> close;
    };
    const Way ways[] = {
        {"Escape", [&] { m_Driver->PressKey(Qt::Key_Escape); }},
        {"close box", [&] { m_Driver->Window()->close(); }},
        {"Exit", [&] { m_Driver->ClickButton(IDCANCEL); }},
    };
    for (const Way& way : ways)
    {
        StopQuestion seen;
        AnswerTheQuestion(seen, QMessageBox::No, m_Driver->Window(), *m_Dialog);
        way.close();
        ASSERT_TRUE(ProcessEventsUntil([&] { return seen.asked; })) << way.name;
        EXPECT_EQ(seen.text, "An action is running. Stop it and close the program?") << way.name;
        EXPECT_TRUE(seen.yesAndNo) << way.name;
        EXPECT_TRUE(seen.noIsDefault) << way.name;
        EXPECT_TRUE(seen.ownedByTheWindow) << way.name;
        EXPECT_TRUE(seen.runningMeanwhile) << way.name;
        EXPECT_TRUE(m_Dialog->IsActionRunning()) << way.name;
        EXPECT_TRUE(m_Driver->Window()->isVisible()) << way.name;
    }
    ASSERT_TRUE(WaitForTheEnd(kSaved)) << Status().toStdString();
    EXPECT_EQ(m_Folder.Read("image.bin"), m_Folder.Read("master.bin"));

    // Idle, the window closes without a question.
    bool asked = false;
    QTimer::singleShot(0,
                       [&asked]
                       {
                           if (QMessageBox* box = OpenMessageBox())
                               asked = true, box->reject();
                       });
    m_Driver->PressKey(Qt::Key_Escape);
    EXPECT_EQ(m_Dialog->GetResult(), IDCANCEL);
    QTest::qWait(10);
    EXPECT_FALSE(asked);
    CloseWindow();
}

TEST_F(WindowActionTest, YesToTheQuestionEndsTheActionAndTheWindowCloses)
{
    StartASlowBurner(2);

    // The dialog runs modally, as in the program; the user acts inside its modal loop.
    CConfigManagerDlg dialog;
    bool closedWhileRunning = false;
    StopQuestion seen;
    std::chrono::steady_clock::time_point answered;
    QTimer::singleShot(0,
                       [&]
                       {
                           StartASaveIn(dialog);
                           closedWhileRunning = dialog.IsActionRunning();
                           AnswerTheQuestion(seen, QMessageBox::Yes, m_Driver->Window(), dialog);
                           m_Driver->Window()->close(); // the close box
                           answered = std::chrono::steady_clock::now();
                       });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The save of the slow burner's 27256 would take six seconds more.
    EXPECT_LT(std::chrono::steady_clock::now() - answered, std::chrono::seconds(3));
    EXPECT_TRUE(closedWhileRunning);
    EXPECT_TRUE(seen.asked);
    EXPECT_FALSE(dialog.IsActionRunning());
    EXPECT_FALSE(g_Port.IsOpen());
    EXPECT_FALSE(m_Folder.Exists("image.bin"));

    // The scheduler thread is free: the next window's action runs.
    ASSERT_TRUE(m_Burner.Start());
    OpenWindow();
    Choose(k27256, IDC_RADIO_BLANKCHECK);
    m_Driver->ClickButton(IDC_BUTTON_ACTION);
    EXPECT_TRUE(WaitForTheEnd("Command successfully executed.")) << Status().toStdString();
    CloseWindow();
}

TEST_F(WindowActionTest, SigtermEndsTheActionAndTheWindowAtOnceEvenWhileTheQuestionIsOpen)
{
    StartASlowBurner(4);

    CConfigManagerDlg dialog;
    const CloseOnSignals closeOnSignals([&dialog] { dialog.EndDialog(IDCANCEL); });
    bool asked = false;
    QTimer::singleShot(0,
                       [&]
                       {
                           StartASaveIn(dialog);
                           // The user is asked, and does not answer.
                           WhenMessageBoxOpens(
                               [&](QMessageBox&)
                               {
                                   asked = true;
                                   ::raise(SIGTERM);
                               });
                           m_Driver->PressKey(Qt::Key_Escape);
                       });
    const auto closing = std::chrono::steady_clock::now();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(20));
    EXPECT_TRUE(asked);
    EXPECT_EQ(OpenMessageBox(), nullptr);
    EXPECT_FALSE(dialog.IsActionRunning());
    EXPECT_FALSE(g_Port.IsOpen());
    EXPECT_FALSE(m_Folder.Exists("image.bin"));
}

// The port list names devices as they are named and keeps a stored port that is not attached;
// an open that fails says why.
class WindowPortTest : public WindowActionTest
{
protected:
    void SetUp() override
    {
        WindowActionTest::SetUp();
        m_SavedList = g_System.ComPortList;
        g_System.ComPortList = "ttyUSB0|ttyS0|";
    }
    void TearDown() override
    {
        g_System.ComPortList = m_SavedList;
        WindowActionTest::TearDown();
    }

    // The message box that Start shows, answered with OK.
    QString StartAndReadTheMessage()
    {
        QString text;
        WhenMessageBoxOpens(
            [&](QMessageBox& box)
            {
                text = box.text();
                box.button(QMessageBox::Ok)->click();
            });
        m_Driver->ClickButton(IDC_BUTTON_ACTION);
        ProcessEventsUntil([&] { return !text.isEmpty(); });
        return text;
    }

    const QString m_Refused =
        QStringLiteral("The port could not be opened !\nProbably it is in use or wrong parameters.\n");
    CString m_SavedList;
};

TEST_F(WindowPortTest, AStoredPortThatIsNotAttachedStaysSelectedAndStartSaysItIsMissing)
{
    ASSERT_TRUE(m_Folder.Write("EpromBurner.ini", "[Settings]\r\nComPort=ttyACM7\r\n"));
    ASSERT_TRUE(m_Burner.Start());
    OpenWindow();
    QComboBox* ports = m_Driver->Combo(IDC_COMBO_PORT);
    QStringList items;
    for (int i = 0; i < ports->count(); ++i)
        items << ports->itemText(i);
    EXPECT_EQ(items,
              (QStringList{QString::fromStdString(m_Burner.PortName()), "ttyACM7", "ttyS0", "ttyUSB0"}));
    EXPECT_EQ(ports->currentText(), "ttyACM7");

    ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_EPROMTYPE, k2716));
    m_Driver->ClickRadioIndicator(IDC_RADIO_BLANKCHECK);
    EXPECT_EQ(StartAndReadTheMessage(),
              m_Refused + "The system cannot find the file specified: /dev/ttyACM7.");
    CloseWindow();
    EXPECT_NE(m_Folder.Read("EpromBurner.ini").find("ComPort=ttyACM7\r\n"), std::string::npos);
}

TEST_F(WindowPortTest, ADeviceTheUserMayNotOpenNamesTheGroupToJoin)
{
    PseudoTerminal terminal;
    ASSERT_TRUE(m_Burner.Start());
    OpenWindow();
    m_Dialog->m_ComboPort.AddString(terminal.SlavePath().c_str());
    ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_PORT, QString::fromStdString(terminal.SlavePath())));
    ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_EPROMTYPE, k2716));
    m_Driver->ClickRadioIndicator(IDC_RADIO_BLANKCHECK);
    QString text;
    {
        const UserWithoutAccess outsider(terminal.SlavePath(), "dialout");
        if (!outsider.Possible())
            GTEST_SKIP() << "only root can switch to a user outside the device's group";
        text = StartAndReadTheMessage();
    }
    EXPECT_EQ(text, m_Refused + "Access is denied: " + QString::fromStdString(terminal.SlavePath()) +
                        ". Add your user to the group dialout and log in again.");
    CloseWindow();
}

TEST_F(WindowPortTest, TheListOpensAsWideAsItsLongestNameAndTheToolTipShowsTheChosenOneWhole)
{
    ASSERT_TRUE(m_Burner.Start());
    OpenWindow();
    const QString longest = QString::fromStdString(m_Burner.PortName());
    QComboBox* ports = m_Driver->Combo(IDC_COMBO_PORT);
    ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_PORT, longest));
    EXPECT_EQ(ports->toolTip(), longest);
    EXPECT_GE(ports->view()->minimumWidth(), ports->fontMetrics().horizontalAdvance(longest));
    EXPECT_GT(ports->view()->minimumWidth(), ports->width()); // the closed box is narrower
    // The program's choice shows too.
    m_Dialog->m_ComboPort.SetCurSel(m_Dialog->m_ComboPort.FindStringExact(-1, "ttyS0"));
    EXPECT_EQ(ports->toolTip(), "ttyS0");
    CloseWindow();
}

TEST_F(WindowPortTest, APortOfferedForThisRunOnlyIsUsedButTheStoredOneStays)
{
    ASSERT_TRUE(m_Folder.Write("EpromBurner.ini", "[Settings]\r\nComPort=ttyUSB0\r\n"));
    ASSERT_TRUE(m_Burner.Start());
    m_Dialog = std::make_unique<CConfigManagerDlg>();
    ASSERT_TRUE(m_Dialog->Create());
    m_Driver.emplace(m_Backend, m_Dialog->GetSafeHwnd());
    m_Dialog->OfferPortForThisRun(m_Burner.PortName().c_str());
    EXPECT_EQ(m_Driver->Combo(IDC_COMBO_PORT)->currentText(), QString::fromStdString(m_Burner.PortName()));
    ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_EPROMTYPE, k2716));
    m_Driver->ClickRadioIndicator(IDC_RADIO_BLANKCHECK);
    m_Driver->ClickButton(IDC_BUTTON_ACTION);
    ASSERT_TRUE(WaitForTheEnd("Command successfully executed.")) << Status().toStdString();
    // Chosen by the user as well, it is still not stored.
    ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_PORT, QString::fromStdString(m_Burner.PortName())));
    CloseWindow();
    EXPECT_NE(m_Folder.Read("EpromBurner.ini").find("ComPort=ttyUSB0\r\n"), std::string::npos);
}
} // namespace
