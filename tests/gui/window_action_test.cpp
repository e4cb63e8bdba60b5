// The program's window on the Qt backend against the burner emulator on a real pseudo-terminal:
// what a user does in the window, from the layout on screen to the action's end.
#include "support/GuiWait.h"
#include "support/QtWindowDriver.h"

#include "app/ConfigManagerDlg.h"
#include "app/ProgramFolder.h"
#include "app/Resource.h"
#include "framework/qt/CloseOnSignals.h"
#include "images/ImageFormats.h"
#include "port/c_Port.h"
#include "programs/simulation/SimulatedBurner.h"
#include "support/BurnerInFolder.h"
#include "support/FileSizeLimit.h"
#include "support/ListedPorts.h"
#include "support/OtherHolder.h"
#include "support/PseudoTerminal.h"
#include "support/RandomImage.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"
#include "support/UserWithoutAccess.h"
#include "system/c_System.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace
{
// Item texts of the type box. ChooseItem compares them exactly, so the number of spaces matters.
const QString k2716 = QStringLiteral("2716       ( 25 V )");
const QString k27256 = QStringLiteral("27256     ( 12 V )");
const QString kSaved = QStringLiteral("Eprom content successfully saved to file.");

// Gives a test its own folder, backend, burner and window. The usual order is: write the socket
// and image files, start the burner, OpenWindow(), Choose(), click Start, WaitForTheEnd(),
// CloseWindow(). The burner comes before the window because OpenWindow() lists its port; the
// settings are read back after CloseWindow().
class WindowActionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The folders are redirected before a dialog exists, so the settings it loads and stores
        // are those in the test's folder.
        PointUserFoldersInto(m_Environment, m_Folder);
        SetProgramFolderOverride((m_Folder.Path() + "/").c_str());
        SetActiveBackend(&m_Backend);
    }
    void TearDown() override
    {
        // The backend is a member of the fixture, so the global pointer to it is cleared before
        // the fixture is destroyed.
        SetActiveBackend(nullptr);
        SetProgramFolderOverride("");
    }

    // The dialog's window, with the emulator's port in its port list, as the program offers it.
    // The emulator with a 27256 in socket "Master" that answers each block a tenth of a second late.
    void StartASlowBurner(unsigned seed)
    {
        // A 27256 holds 32768 bytes. The same seed gives the same bytes again, so a test can make
        // the expected content anew instead of keeping it.
        ASSERT_TRUE(m_Folder.Write("master.bin", RandomImage(32768, seed)));
        BurnerSimConfig slow;
        slow.Faults.Delay = std::chrono::milliseconds(100);
        ASSERT_TRUE(m_Burner.Start(slow));
        ListTheBurner();
    }

    // The machine's ports as the discovery finds them: the emulator's and the other ones.
    void ListTheBurner()
    {
        // Works on a copy, so that calling this for each window does not add the burner to
        // m_OtherPorts again. With m_BurnerListed false the burner runs but its port is missing
        // from the list.
        std::vector<std::string> ports = m_OtherPorts;
        if (m_BurnerListed)
            ports.push_back(m_Burner.PortName());
        m_Ports.Set(ports);
    }

    // In the modal loop of dialog, as the program runs it: the slow burner's chip being saved.
    void StartASaveIn(CConfigManagerDlg& dialog)
    {
        // For a dialog run by DoModal(), which the test holds itself: m_Dialog stays null and the
        // driver is set on the given dialog, whose window exists once its modal loop runs.
        m_Driver.emplace(m_Backend, dialog.GetSafeHwnd());
        Choose(k27256, IDC_RADIO_MASTER_SAVE);
        m_Driver->ClickButton(IDC_BUTTON_ACTION);
        // Returns when the first reading status shows, so that what the caller does next meets an
        // action under way.
        ProcessEventsUntil([&] { return Status().startsWith("Reading data"); });
    }

    // Create() makes the window without a modal loop, so the test body goes on and has to process
    // events itself while it waits. The ports are set first, because the dialog's list is filled
    // from them.
    void OpenWindow()
    {
        ListTheBurner();
        m_Dialog = std::make_unique<CConfigManagerDlg>();
        ASSERT_TRUE(m_Dialog->Create());
        m_Driver.emplace(m_Backend, m_Dialog->GetSafeHwnd());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_Driver->Window()));
    }

    // Does nothing when no window is open. The driver keeps the handle of the destroyed window, so
    // it must not be used again until OpenWindow() or StartASaveIn() has set it anew.
    void CloseWindow()
    {
        if (m_Dialog)
            m_Dialog->DestroyWindow();
        m_Dialog.reset();
    }

    // Chooses the port, the type and the file, and the action by its radio button's indicator.
    void Choose(const QString& type, int radioId)
    {
        // A failed ASSERT leaves this helper, not the test that called it; the test goes on and
        // fails at a later check.
        ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_PORT, QString::fromStdString(m_Burner.PortName())));
        ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_EPROMTYPE, type));
        m_Driver->TypeText(IDC_EDIT_FILE, QString::fromStdString(DataFile()));
        m_Driver->ClickRadioIndicator(radioId);
        // Catches a click that missed the indicator or met a disabled button, which would
        // otherwise start a different action.
        ASSERT_TRUE(m_Driver->Button(radioId)->isChecked());
    }

    QString Status() const { return m_Driver->Label(IDC_STATIC_STATUS)->text(); }
    bool StartEnabled() const { return m_Driver->Control(IDC_BUTTON_ACTION)->isEnabled(); }
    // The result text alone is not the end: the port must be closed and Start enabled as well.
    // Start is disabled as soon as it is clicked, so when two actions in a row end with the same
    // text, the result of the first is not taken for that of the second.
    bool WaitForTheEnd(const QString& status)
    {
        return ProcessEventsUntil([&] { return Status() == status && StartEnabled() && !g_Port.IsOpen(); },
                                  std::chrono::seconds(30));
    }
    std::string DataFile() const { return m_Folder.File("image.bin"); }

    // The message box that Start shows, answered with OK.
    QString StartAndReadTheMessage()
    {
        // The watcher is set up before the click, because the box may run its own loop inside the
        // click. It writes to this local text, so the function waits until the text has arrived;
        // when no box opens, it returns an empty text after the time limit.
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

    // Declared before the burner, which is built from it, and therefore destroyed after the
    // burner.
    TempDir m_Folder{"eprom-window"};
    ListedPorts m_Ports;
    std::vector<std::string> m_OtherPorts;
    bool m_BurnerListed = true;
    ScopedEnvironment m_Environment;
    // Declared before the dialog and the driver, so it outlives both: the driver holds a reference
    // to it.
    QtBackend m_Backend;
    BurnerInFolder m_Burner{m_Folder};
    std::unique_ptr<CConfigManagerDlg> m_Dialog;
    // The driver has a reference member and cannot be assigned, so each new window builds it again
    // with emplace().
    std::optional<QtWindowDriver> m_Driver;
};

TEST_F(WindowActionTest, ASaveStartedInTheWindowEndsWithItsResultAndStartEnabledAgain)
{
    // A 2716 holds 2048 bytes, so the file must afterwards be equal to the whole socket content.
    const std::string chip = RandomImage(2048, 1);
    ASSERT_TRUE(m_Folder.Write("master.bin", chip));
    ASSERT_TRUE(m_Burner.Start());
    OpenWindow();
    EXPECT_EQ(m_Driver->Window()->windowTitle(), "Dravik Eprom Burner by Vantrix");
    EXPECT_FALSE(m_Driver->Window()->windowIcon().isNull());
    EXPECT_TRUE(m_Driver->Edit(IDC_EDIT_FILE)->hasFocus());
    Choose(k2716, IDC_RADIO_MASTER_SAVE);

    m_Driver->ClickButton(IDC_BUTTON_ACTION);
    // Read straight after the click, before more events are processed: when WaitForTheEnd()
    // returns, Start is enabled again and the state in between can no longer be seen.
    const bool disabledWhileRunning = !StartEnabled();
    ASSERT_TRUE(WaitForTheEnd(kSaved)) << Status().toStdString();
    EXPECT_TRUE(disabledWhileRunning);
    EXPECT_EQ(m_Folder.Read("image.bin"), chip);

    // The path is joined from string literals at compile time, so EPROM_BINARY_DIR has to be
    // defined as a quoted string.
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
    // The values are noted inside the box, where the action is still held up. After OK the action
    // ends, Start is enabled and the port closes, so the same checks made later would say nothing
    // about the time of the box.
    WhenMessageBoxOpens(
        [&](QMessageBox& box)
        {
            text = box.text();
            // The scheduler thread waits in the box: the action has not ended yet.
            onTheStatusEmpty = Status().isEmpty() && !StartEnabled() && g_Port.IsOpen();
            box.button(QMessageBox::Ok)->click();
        });
    {
        // The limit is far below the 32768 bytes to save, so the write fails. Its block ends
        // before CloseWindow(), which has settings of its own to write.
        const FileSizeLimit diskFull(1000);
        m_Driver->ClickButton(IDC_BUTTON_ACTION);
        // The fault is told in the box, not in the status line, so this action ends with no status
        // text. The disabled Start keeps the wait from ending before the action has run.
        ASSERT_TRUE(WaitForTheEnd(QString())) << Status().toStdString();
    }
    EXPECT_EQ(text, "Error writing the specified file.");
    EXPECT_TRUE(onTheStatusEmpty);
    CloseWindow();
}

// A question the window asks (closing while an action runs, replacing a file), as the user meets it.
struct Question
{
    // Tells a question that never came from one with wrong contents, since the other flags stay
    // false in both cases.
    bool asked = false;
    QString text;
    bool yesAndNo = false;
    bool noIsDefault = false;
    bool ownedByTheWindow = false;
    bool runningMeanwhile = false;
};

// Answers the next message box with the button, after noting what it asked.
void AnswerTheQuestion(Question& seen, QMessageBox::StandardButton answer, QWidget* window,
                       const CConfigManagerDlg& dialog)
{
    // The watcher keeps references to seen and dialog, so both must live until the box is
    // answered. The tests wait for seen.asked before seen goes out of scope.
    WhenMessageBoxOpens(
        [&seen, answer, window, &dialog](QMessageBox& box)
        {
            // What is noted here has to be read before the click at the end, which closes the box.
            seen.asked = true;
            seen.text = box.text();
            seen.yesAndNo = box.standardButtons() == (QMessageBox::Yes | QMessageBox::No);
            seen.noIsDefault = box.defaultButton() == box.button(QMessageBox::No);
            seen.ownedByTheWindow = box.parentWidget() == window;
            seen.runningMeanwhile = dialog.IsActionRunning();
            box.button(answer)->click();
        });
}

TEST_F(WindowActionTest, ASaveOntoAnExistingFileAsksFirstAndOnlyYesReplacesIt)
{
    const std::string chip = RandomImage(2048, 6);
    ASSERT_TRUE(m_Folder.Write("master.bin", chip));
    ASSERT_TRUE(m_Burner.Start());
    OpenWindow();
    Choose(k2716, IDC_RADIO_MASTER_SAVE);
    // The old file is 8192 bytes and the chip 2048. A save that wrote over the beginning without
    // shortening the file would leave 8192 bytes and fail the comparison.
    const std::string before = RandomImage(8192, 7);
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes})
    {
        const bool yes = answer == QMessageBox::Yes;
        SCOPED_TRACE(yes ? "Yes" : "No");
        // Written again in each round, so that No and Yes start from the same file.
        ASSERT_TRUE(m_Folder.Write("image.bin", before));
        Question seen;
        AnswerTheQuestion(seen, answer, m_Driver->Window(), *m_Dialog);
        m_Driver->ClickButton(IDC_BUTTON_ACTION);
        ASSERT_TRUE(ProcessEventsUntil([&] { return seen.asked; }));
        EXPECT_EQ(seen.text, QString::fromStdString(DataFile()) + " exists. Replace it?");
        EXPECT_TRUE(seen.yesAndNo);
        EXPECT_TRUE(seen.noIsDefault);
        EXPECT_TRUE(seen.ownedByTheWindow);
        // The question comes before the action begins, so No has nothing to stop.
        EXPECT_FALSE(seen.runningMeanwhile);
        if (yes)
        {
            ASSERT_TRUE(WaitForTheEnd(kSaved)) << Status().toStdString();
        }
        // After No no action was started, so there is no end to wait for; after Yes the wait above
        // has already seen the end. The checks therefore hold for both answers.
        EXPECT_FALSE(m_Dialog->IsActionRunning());
        EXPECT_FALSE(g_Port.IsOpen());
        EXPECT_EQ(m_Folder.Read("image.bin"), yes ? chip : before);
    }
    CloseWindow();
}

TEST_F(WindowActionTest, VerifyAfterBurnReadsTheChipBackWhenTheBurnSucceededAndEndsWithTheCompare)
{
    struct Case
    {
        const char* name;
        std::map<unsigned, unsigned> alteredOnRead; // block -> bytes the burner sends inverted
        std::map<unsigned, unsigned> result;        // block -> the burn's first result
        QString status;
    };
    // In the second case the burner alters three bytes of block 1 while reading, so the chip is
    // burned correctly but the compare counts 3 differences. In the third, the burner's answer for
    // block 0 fails the burn; the status stays at the burn's error, which shows that no compare
    // followed it.
    const Case cases[] = {
        {"equal", {}, {}, "Compare Result: Eprom and file are equal."},
        {"differing", {{1, 3}}, {}, "Compare Result: Eprom and file differ in 3 Bytes !"},
        {"burn failed", {}, {{0, 134}}, "Error: Eprom is not empty."},
    };
    const std::string image = RandomImage(2048, 8);
    ASSERT_TRUE(m_Folder.Write("image.bin", image));
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        // Makes the copy socket blank again, since the round before burned the image into it.
        ASSERT_TRUE(m_Folder.Write("copy.bin", std::string(2048, '\xFF')));
        BurnerSimConfig config;
        config.Faults.Alter = item.alteredOnRead;
        config.Faults.Result = item.result;
        ASSERT_TRUE(m_Burner.Start(config));
        // Replaces the settings that the last round's window stored. They hold the verify box as
        // checked, and the click below would then clear it.
        ASSERT_TRUE(m_Folder.Write("EpromBurner.ini", ""));
        OpenWindow();
        m_Driver->ClickButton(IDC_CHECK_VERIFY);
        ASSERT_TRUE(m_Driver->Button(IDC_CHECK_VERIFY)->isChecked());
        Choose(k2716, IDC_RADIO_BURN_FAST);
        m_Driver->ClickButton(IDC_BUTTON_ACTION);
        ASSERT_TRUE(WaitForTheEnd(item.status)) << Status().toStdString();
        CloseWindow();
    }
}

TEST_F(WindowActionTest, TheVerifyBoxIsStoredInASectionOfItsOwnOnlyOnceTheUserChangedIt)
{
    ASSERT_TRUE(m_Burner.Start());
    OpenWindow();
    EXPECT_EQ(m_Driver->Button(IDC_CHECK_VERIFY)->text(), "&Verify after burn");
    EXPECT_FALSE(m_Driver->Button(IDC_CHECK_VERIFY)->isChecked());
    CloseWindow();
    // Read after the window is closed, when the settings have been stored. The section must be
    // missing although the box was shown.
    const std::string untouched = m_Folder.Read("EpromBurner.ini");
    EXPECT_EQ(untouched.find("[Window]"), std::string::npos) << untouched;

    // Each round opens a new window that loads what the last one stored. The first finds the box
    // clear and stores TRUE; the second finds it checked and stores FALSE. So a box that was
    // cleared again is written out rather than removed from the file.
    for (const bool checked : {true, false})
    {
        OpenWindow();
        EXPECT_NE(m_Driver->Button(IDC_CHECK_VERIFY)->isChecked(), checked);
        m_Driver->ClickButton(IDC_CHECK_VERIFY);
        CloseWindow();
        const std::string settings = m_Folder.Read("EpromBurner.ini");
        // The search text joins section name and key, so a key stored under another section would
        // not match.
        EXPECT_NE(settings.find(std::string("[Window]\r\nVerifyAfterBurn=") + (checked ? "TRUE" : "FALSE") +
                                "\r\n"),
                  std::string::npos)
            << settings;
    }
}

// The simulated burner holds chips of each action's type: an EEPROM for a 2816, which it erases
// and burns over, a UV EPROM for the 2716 of the same type code, whose bits do not come back.
TEST_F(WindowActionTest, TheSimulatedBurnerTakesEachActionsType)
{
    SimulatedBurner simulation;
    std::string error;
    ASSERT_TRUE(simulation.Start(m_Folder.File("sockets"), error)) << error;
    ASSERT_TRUE(m_Burner.Start()); // listed beside it, as another port would be
    OpenWindow();
    // Brings the simulated burner's port into this window. The steps below therefore do not use
    // Choose(), which would select the port of m_Burner.
    simulation.OfferIn(*m_Dialog);
    const QString k2816 = QStringLiteral("2816");
    // The order matters, as each step meets the chip the last one left. Image 9 goes onto a fresh
    // 2716. Image 10 over it fails, since burning can turn a 1 into a 0 but not back. The 2816
    // takes the same image 10, because it is erased electrically as it is burned.
    const struct
    {
        // A reference to one of the two QString constants, both of which outlive the table.
        const QString& type;
        int radio;
        unsigned image; // the seed of the image burned
        const char* status;
    } steps[] = {
        {k2816, IDC_RADIO_ERASE, 0, "Command successfully executed."},
        {k2716, IDC_RADIO_BURN_FAST, 9, "Command successfully executed."},
        {k2716, IDC_RADIO_BURN_FAST, 10, "Error: Eprom could not be burned."},
        {k2816, IDC_RADIO_BURN_FAST, 10, "Command successfully executed."},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.image);
        ASSERT_TRUE(m_Folder.Write("image.bin", RandomImage(2048, step.image)));
        ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_EPROMTYPE, step.type));
        m_Driver->TypeText(IDC_EDIT_FILE, QString::fromStdString(DataFile()));
        m_Driver->ClickRadioIndicator(step.radio);
        m_Driver->ClickButton(IDC_BUTTON_ACTION);
        ASSERT_TRUE(WaitForTheEnd(step.status)) << Status().toStdString();
    }
    // The copy socket holds the image of the last step, made again here from its seed.
    EXPECT_EQ(m_Folder.Read("sockets/copy.bin"), RandomImage(2048, 10));
    CloseWindow();
}

// The button beside the file field opens the file dialog for the action: one that opens an
// existing image for a compare or a burn, one that names a file to save to (without a question of
// its own: Start asks before it replaces a file).
TEST_F(WindowActionTest, TheFileButtonOpensTheFileDialogTheActionNeedsAndTheChoiceGoesIntoTheField)
{
    // An Intel HEX file with nothing but its end record is enough: the test chooses the file and
    // never starts an action with it.
    ASSERT_TRUE(m_Folder.Write("images/rom.hex", ":00000001FF\n"));
    ASSERT_TRUE(m_Burner.Start());
    OpenWindow();
    QAbstractButton* button = m_Driver->Button(IDC_BUTTON_FILE);
    EXPECT_EQ(button->text(), "…");
    // What a screen reader reads over AT-SPI.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), "Choose file");
    EXPECT_EQ(button->toolTip(), "Choose file");
    // The ampersand that marks the shortcut in the button's text is not part of the name read
    // aloud.
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(m_Driver->Button(IDC_CHECK_VERIFY))->text(QAccessible::Name),
        "Verify after burn");
    // This file does not exist, but its folder does. The dialog must open in that folder, which is
    // checked below.
    m_Driver->TypeText(IDC_EDIT_FILE, QString::fromStdString(m_Folder.File("images/old.bin")));
    const struct
    {
        int radio;
        QFileDialog::AcceptMode mode;
        const char* chosen; // null: cancelled
    } cases[] = {
        {IDC_RADIO_BURN_FAST, QFileDialog::AcceptOpen, "images/rom.hex"},
        {IDC_RADIO_MASTER_SAVE, QFileDialog::AcceptSave, nullptr},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.radio);
        m_Driver->ClickRadioIndicator(item.radio);
        // In the second round this is the path of rom.hex chosen in the first, and cancelling must
        // leave it as it is.
        const QString before = m_Driver->Edit(IDC_EDIT_FILE)->text();
        bool opened = false;
        // Set up before the click, because ClickButton() comes back after the file dialog has
        // closed. That is why opened can be checked right behind it without a wait.
        WhenModalOpens<QFileDialog>(
            [&](QFileDialog& chooser)
            {
                opened = true;
                EXPECT_EQ(chooser.acceptMode(), item.mode);
                EXPECT_TRUE(chooser.testOption(QFileDialog::DontConfirmOverwrite));
                EXPECT_EQ(chooser.directory().absolutePath(),
                          QString::fromStdString(m_Folder.File("images")));
                EXPECT_EQ(chooser.nameFilters(),
                          (QStringList{
                              "EPROM images (*.bin *.rom *.hex *.ihx *.ihex *.s19 *.s28 *.s37 *.srec *.mot)",
                              "All files (*)"}));
                if (item.chosen == nullptr)
                {
                    chooser.reject();
                    return;
                }
                chooser.selectFile(QString::fromStdString(m_Folder.File(item.chosen)));
                // QFileDialog declares accept() as protected, so it is called by name through the
                // meta-object.
                QMetaObject::invokeMethod(&chooser, "accept");
            });
        m_Driver->ClickButton(IDC_BUTTON_FILE);
        EXPECT_TRUE(opened);
        EXPECT_EQ(m_Driver->Edit(IDC_EDIT_FILE)->text(),
                  item.chosen != nullptr ? QString::fromStdString(m_Folder.File(item.chosen)) : before);
    }
    CloseWindow();
}

// A Start that is refused leaves no earlier result beside its message; a relative path is taken
// from the folder the program runs in and shown and stored whole.
TEST_F(WindowActionTest, ARefusedStartClearsTheLastResultAndARelativePathBecomesFull)
{
    ASSERT_TRUE(m_Burner.Start());
    OpenWindow();
    // A first action that succeeds puts a result into the status line, so that there is something
    // for the refused Start to clear.
    Choose(k2716, IDC_RADIO_BLANKCHECK);
    m_Driver->ClickButton(IDC_BUTTON_ACTION);
    ASSERT_TRUE(WaitForTheEnd("Command successfully executed.")) << Status().toStdString();

    m_Driver->TypeText(IDC_EDIT_FILE, QStringLiteral("no-such-image.bin"));
    // A burn needs an existing file, so the missing one is refused; a save would create it.
    m_Driver->ClickRadioIndicator(IDC_RADIO_BURN_FAST);
    QString message;
    QString statusMeanwhile;
    WhenMessageBoxOpens(
        [&](QMessageBox& box)
        {
            message = box.text();
            // Read while the box is open: the old result has to be gone by the time the user reads
            // the message, not merely after it.
            statusMeanwhile = Status();
            box.button(QMessageBox::Ok)->click();
        });
    m_Driver->ClickButton(IDC_BUTTON_ACTION);
    EXPECT_EQ(message, "The specified file does not exist.");
    EXPECT_EQ(statusMeanwhile, "");
    // The expected path is built from the test's working directory and not from the program
    // folder, which the fixture has moved elsewhere.
    const std::string full = std::filesystem::current_path().string() + "/no-such-image.bin";
    EXPECT_EQ(m_Driver->Edit(IDC_EDIT_FILE)->text(), QString::fromStdString(full));
    CloseWindow();
    EXPECT_NE(m_Folder.Read("EpromBurner.ini").find("File=" + full + "\r\n"), std::string::npos);
}

// Record files as the image library reads and writes them, by the file's name.
std::string RecordFile(const char* name, const std::string& image)
{
    const std::string_view bytes = image;
    // The span points into the caller's string and copies nothing, so it is valid for this call.
    // The format comes from the name, and no file is opened.
    return FileFromImage(ImageFormatOfPath(name),
                         std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string ImageOfRecordFile(const char* name, const std::string& content, std::size_t chipSize)
{
    std::vector<std::uint8_t> image;
    std::string error;
    RecordPlacement chip;
    // Records carry addresses, so the reader is told the size of the chip they are to be placed
    // in.
    chip.ChipSize = chipSize;
    // A file that cannot be read gives the error text instead of an image, which does not match
    // the chip content in the caller's comparison.
    if (!ImageFromFile(ImageFormatOfPath(name), content, chip, false, image, error))
        return "unreadable: " + error;
    return std::string(image.begin(), image.end());
}

TEST_F(WindowActionTest, IntelHexAndSRecordFilesAreBurnedComparedAndSavedInTheirFormat)
{
    const std::string image = RandomImage(2048, 11);
    const std::string master = RandomImage(2048, 12);
    for (const char* name : {"image.hex", "image.s19"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(m_Folder.Write(name, RecordFile(name, image)));
        ASSERT_TRUE(m_Folder.Write("copy.bin", std::string(2048, '\xFF')));
        ASSERT_TRUE(m_Folder.Write("master.bin", master));
        ASSERT_TRUE(m_Burner.Start());
        OpenWindow();
        // The save comes last because it replaces the file. The burn puts the image into the copy
        // socket, the compare reads the socket against the same file, and the save then writes the
        // other socket's content over it.
        const struct
        {
            int radio;
            const char* status;
        } steps[] = {
            {IDC_RADIO_BURN_FAST, "Command successfully executed."},
            {IDC_RADIO_COPY_COMPARE, "Compare Result: Eprom and file are equal."},
            {IDC_RADIO_MASTER_SAVE, "Eprom content successfully saved to file."},
        };
        for (const auto& step : steps)
        {
            Choose(k2716, step.radio);
            // Choose() has just typed the path of image.bin, so the record file's path has to be
            // typed after it.
            m_Driver->TypeText(IDC_EDIT_FILE, QString::fromStdString(m_Folder.File(name)));
            Question replace;
            // The file exists, so the save asks before it replaces it. The burn and the compare
            // ask nothing, and a watcher set for them would stay behind and answer a later box.
            if (step.radio == IDC_RADIO_MASTER_SAVE)
                AnswerTheQuestion(replace, QMessageBox::Yes, m_Driver->Window(), *m_Dialog);
            m_Driver->ClickButton(IDC_BUTTON_ACTION);
            ASSERT_TRUE(WaitForTheEnd(step.status)) << Status().toStdString();
        }
        // Compared inside EXPECT_TRUE, so a failure does not print 2048 random bytes into the log.
        EXPECT_TRUE(m_Folder.Read("copy.bin") == image);
        // Saved under the name of a record file, the chip is written in its format.
        EXPECT_TRUE(ImageOfRecordFile(name, m_Folder.Read(name), 2048) == master);
        CloseWindow();
    }
}

TEST_F(WindowActionTest, ABadRecordIsRefusedWithTheLinesFault)
{
    ASSERT_TRUE(m_Folder.Write("image.hex", ":0400000001020304F0\n:00000001FF\n"));
    ASSERT_TRUE(m_Burner.Start());
    OpenWindow();
    Choose(k2716, IDC_RADIO_BURN_FAST);
    m_Driver->TypeText(IDC_EDIT_FILE, QString::fromStdString(m_Folder.File("image.hex")));
    EXPECT_EQ(StartAndReadTheMessage(),
              QString::fromStdString(m_Folder.File("image.hex")) + ": line 1: bad checksum");
    EXPECT_FALSE(g_Port.IsOpen());
    // The test never wrote this file, so its absence shows that nothing was burned.
    EXPECT_FALSE(m_Folder.Exists("copy.bin"));
    CloseWindow();
}

// A raw image smaller than the chip: the window asks, No the default; Yes burns it at the lowest
// addresses with the rest FF, No refuses it as before.
TEST_F(WindowActionTest, AShortRawImageIsBurnedAtTheLowestAddressesOnlyWhenTheUserSaysSo)
{
    const std::string image = RandomImage(1000, 13);
    ASSERT_TRUE(m_Folder.Write("image.bin", image));
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes})
    {
        const bool yes = answer == QMessageBox::Yes;
        SCOPED_TRACE(yes ? "Yes" : "No");
        // Starts each round with a blank chip: after No it must still be blank, after Yes its
        // upper part must be.
        ASSERT_TRUE(m_Folder.Write("copy.bin", std::string(2048, '\xFF')));
        ASSERT_TRUE(m_Burner.Start());
        OpenWindow();
        Choose(k2716, IDC_RADIO_BURN_FAST);
        Question seen;
        // Filled by a callback that holds a reference to it, so the branch for No waits for the
        // text before the round ends.
        QString refusal;
        AnswerTheQuestion(seen, answer, m_Driver->Window(), *m_Dialog);
        // A watcher answers one box and then ends, so the refusal after No needs another one.
        if (!yes)
        {
            // The refusal follows the question.
            QTimer::singleShot(0,
                               [&]
                               {
                                   WhenMessageBoxOpens(
                                       [&](QMessageBox& box)
                                       {
                                           refusal = box.text();
                                           box.button(QMessageBox::Ok)->click();
                                       });
                               });
        }
        m_Driver->ClickButton(IDC_BUTTON_ACTION);
        ASSERT_TRUE(ProcessEventsUntil([&] { return seen.asked; }));
        EXPECT_EQ(seen.text,
                  "The file holds 1000 bytes, the EPROM 2048. Use it for the lowest addresses, the rest FF?");
        EXPECT_TRUE(seen.yesAndNo);
        EXPECT_TRUE(seen.noIsDefault);
        if (yes)
        {
            ASSERT_TRUE(WaitForTheEnd("Command successfully executed.")) << Status().toStdString();
            // The 1000 bytes of the image and 1048 times FF make up the 2048 bytes of the chip.
            EXPECT_TRUE(m_Folder.Read("copy.bin") == image + std::string(1048, '\xFF'));
        }
        else
        {
            ASSERT_TRUE(ProcessEventsUntil([&] { return !refusal.isEmpty(); }));
            EXPECT_EQ(refusal, "The specified file must have the same size as the Eprom. (2048 Bytes)");
            EXPECT_FALSE(g_Port.IsOpen());
            EXPECT_TRUE(m_Folder.Read("copy.bin") == std::string(2048, '\xFF'));
        }
        CloseWindow();
    }
}

// Keeps a save running long enough for a test to press keys and try to close the window meanwhile.
class SlowWindowActionTest : public WindowActionTest
{
protected:
    // A save of a 2732 whose eight blocks each take a quarter of a second, running in the window.
    void StartASlowSave()
    {
        ASSERT_TRUE(m_Folder.Write("master.bin", RandomImage(4096, 3)));
        BurnerSimConfig slow;
        // Eight blocks at 250 ms make about two seconds, and the test's steps have to fit into
        // that time.
        slow.Faults.Delay = std::chrono::milliseconds(250);
        ASSERT_TRUE(m_Burner.Start(slow));
        OpenWindow();
        Choose(QStringLiteral("2732       ( 25 V )"), IDC_RADIO_MASTER_SAVE);
        m_Driver->ClickButton(IDC_BUTTON_ACTION);
        // True right after the click, before events are processed, so a caller can act at once.
        ASSERT_TRUE(m_Dialog->IsActionRunning());
    }
};

TEST_F(SlowWindowActionTest, EnterAndSpaceDuringAnActionPressNothingTheFocusStaysOnTheDisabledStart)
{
    StartASlowSave();
    const HWND start = ::GetDlgItem(m_Dialog->GetSafeHwnd(), IDC_BUTTON_ACTION);
    // Asks the backend for the focus as the program sees it, which stays on Start although the
    // button is disabled. The next line looks at Qt's side: had the focus moved on to Exit, Enter
    // or Space would press that button.
    EXPECT_EQ(ActiveBackend().GetFocus(m_Dialog->GetSafeHwnd()), start);
    EXPECT_FALSE(m_Driver->Control(IDCANCEL)->hasFocus());

    bool boxOpened = false;
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
    {
        m_Driver->PressKey(key);
        // Looked at after each key and gathered, so that a box is not missed because a later key
        // closed it.
        boxOpened = boxOpened || OpenMessageBox() != nullptr;
    }
    EXPECT_FALSE(boxOpened);
    EXPECT_TRUE(m_Dialog->IsActionRunning());
    EXPECT_EQ(ActiveBackend().GetFocus(m_Dialog->GetSafeHwnd()), start);

    ASSERT_TRUE(WaitForTheEnd(kSaved)) << Status().toStdString();
    // Pressing Exit by mistake could have closed the window, so its being visible belongs to the
    // proof that the keys did nothing.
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
    // The three rounds share one save, so they must be over within its two seconds; otherwise
    // runningMeanwhile would be false in a later round.
    for (const Way& way : ways)
    {
        Question seen;
        // Set up before way.close(), because the question may run its own loop inside that call
        // and would then wait for an answer.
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
    // The file is complete after three questions answered with No, so asking did not disturb the
    // save.
    EXPECT_EQ(m_Folder.Read("image.bin"), m_Folder.Read("master.bin"));

    // Idle, the window closes without a question.
    bool asked = false;
    // Looks for a box just once instead of watching for one over 20 seconds. If Escape did open a
    // question, this would run in its loop and reject it, so the test would fail and not hang.
    QTimer::singleShot(0,
                       [&asked]
                       {
                           if (QMessageBox* box = OpenMessageBox())
                               asked = true, box->reject();
                       });
    m_Driver->PressKey(Qt::Key_Escape);
    EXPECT_EQ(m_Dialog->GetResult(), IDCANCEL);
    // Processes events for a moment, so that the timer above has run while the variable it refers
    // to still exists.
    QTest::qWait(10);
    EXPECT_FALSE(asked);
    CloseWindow();
}

// Every control that chooses what an action does, in the order the dialog shows them.
const int kChoosingControls[] = {IDC_COMBO_PORT,      IDC_COMBO_BITRATE,      IDC_COMBO_EPROMTYPE,
                                 IDC_EDIT_FILE,       IDC_RADIO_MASTER_SAVE,  IDC_RADIO_MASTER_COMPARE,
                                 IDC_RADIO_COPY_SAVE, IDC_RADIO_COPY_COMPARE, IDC_RADIO_BLANKCHECK,
                                 IDC_RADIO_BURN_SLOW, IDC_RADIO_BURN_FAST,    IDC_RADIO_ERASE,
                                 IDC_CHECK_VERIFY,    IDC_BUTTON_FILE};

TEST_F(SlowWindowActionTest, WhileABurnRunsNothingThatChoosesItCanChangeAndItsChoicesAreStored)
{
    // A type stored without its voltage text selects no item, and the burn runs with it all the same.
    ASSERT_TRUE(m_Folder.Write("EpromBurner.ini", "[Settings]\r\nEpromType=2732A\r\n"));
    const std::string image = RandomImage(4096, 5);
    ASSERT_TRUE(m_Folder.Write("image.bin", image));
    BurnerSimConfig slow;
    slow.Faults.Delay = std::chrono::milliseconds(100);
    ASSERT_TRUE(m_Burner.Start(slow));
    OpenWindow();
    EXPECT_EQ(m_Driver->Combo(IDC_COMBO_EPROMTYPE)->currentIndex(), -1);
    // Port, file and action are set one by one, because Choose() would also select a type and so
    // undo the case of a box without a selected item.
    ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_PORT, QString::fromStdString(m_Burner.PortName())));
    m_Driver->TypeText(IDC_EDIT_FILE, QString::fromStdString(DataFile()));
    m_Driver->ClickRadioIndicator(IDC_RADIO_BURN_FAST);
    m_Driver->ClickButton(IDC_BUTTON_ACTION);
    // The checks that follow are about a running burn, so the test waits for its status before
    // making them. Eight blocks at 100 ms leave a little under a second for them.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Status().startsWith("Burning data"); }));

    for (int id : kChoosingControls)
        EXPECT_FALSE(m_Driver->Control(id)->isEnabled()) << id;
    // What they show is what the burn runs with.
    EXPECT_EQ(m_Driver->Combo(IDC_COMBO_EPROMTYPE)->currentText(), "2732A     ( 21 V )");
    EXPECT_EQ(m_Driver->Combo(IDC_COMBO_PORT)->currentText(), QString::fromStdString(m_Burner.PortName()));
    EXPECT_EQ(m_Driver->Edit(IDC_EDIT_FILE)->text(), QString::fromStdString(DataFile()));
    // The user's attempts change nothing.
    EXPECT_FALSE(m_Driver->ChooseItem(IDC_COMBO_EPROMTYPE, k2716));
    // ChooseItem() refuses a disabled box by itself, but these keys and the click are really sent,
    // and it is the disabled widgets that ignore them.
    m_Driver->TypeText(IDC_EDIT_FILE, QStringLiteral("/tmp/other.bin"));
    m_Driver->ClickRadioIndicator(IDC_RADIO_BLANKCHECK);
    EXPECT_EQ(m_Driver->Edit(IDC_EDIT_FILE)->text(), QString::fromStdString(DataFile()));
    EXPECT_TRUE(m_Driver->Button(IDC_RADIO_BURN_FAST)->isChecked());

    ASSERT_TRUE(WaitForTheEnd("Command successfully executed.")) << Status().toStdString();
    EXPECT_EQ(m_Folder.Read("copy.bin"), image);
    // Back as the type allows: a 2732A burns slow and is not erased.
    for (int id : kChoosingControls)
        EXPECT_EQ(m_Driver->Control(id)->isEnabled(), id != IDC_RADIO_ERASE) << id;
    CloseWindow();
    const std::string settings = m_Folder.Read("EpromBurner.ini");
    // The type is stored in its short form again, not as the item text with the voltage that the
    // box shows.
    EXPECT_NE(settings.find("EpromType=2732A\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("File=" + DataFile() + "\r\n"), std::string::npos) << settings;
}

TEST_F(WindowActionTest, YesToTheQuestionEndsTheActionAndTheWindowCloses)
{
    StartASlowBurner(2);

    // The dialog runs modally, as in the program; the user acts inside its modal loop.
    CConfigManagerDlg dialog;
    bool closedWhileRunning = false;
    Question seen;
    std::chrono::steady_clock::time_point answered;
    // Queued before DoModal() blocks the test body, and run by the event loop inside it.
    QTimer::singleShot(0,
                       [&]
                       {
                           StartASaveIn(dialog);
                           closedWhileRunning = dialog.IsActionRunning();
                           AnswerTheQuestion(seen, QMessageBox::Yes, m_Driver->Window(), dialog);
                           m_Driver->Window()->close(); // the close box
                           // Taken after close() has returned. The question has been answered by
                           // then, so the time measured is that of stopping the action and leaving
                           // the dialog.
                           answered = std::chrono::steady_clock::now();
                       });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The save of the slow burner's 27256 would take six seconds more.
    EXPECT_LT(std::chrono::steady_clock::now() - answered, std::chrono::seconds(3));
    EXPECT_TRUE(closedWhileRunning);
    EXPECT_TRUE(seen.asked);
    EXPECT_FALSE(dialog.IsActionRunning());
    EXPECT_FALSE(g_Port.IsOpen());
    // A save that is stopped leaves no file behind, not even a partial one.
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
    // Declared after the dialog, so it is destroyed first and its callback cannot run on a dialog
    // that is gone.
    const CloseOnSignals closeOnSignals([&dialog] { dialog.EndDialog(IDCANCEL); });
    bool asked = false;
    // The signal comes from inside the question's loop, two modal loops deep. Both have to end
    // before DoModal() can return.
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
    // The clock starts before DoModal(), so the time measured includes starting the save and
    // opening the question.
    const auto closing = std::chrono::steady_clock::now();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(20));
    EXPECT_TRUE(asked);
    // The test gave the box no answer, so ending the dialog must have closed it too.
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
        // Set before a test opens its window: OpenWindow() passes these names on together with the
        // burner's port.
        m_OtherPorts = {"ttyUSB0", "ttyS0"};
    }

    // The window with the port typed into its port box and a blank check chosen.
    void ChooseABlankcheckOn(const std::string& port)
    {
        ASSERT_TRUE(m_Burner.Start());
        OpenWindow();
        // TypeText() finds no plain edit under this id and types into the line edit of the combo
        // box, so the port need not be in the list. Start is left to the caller.
        m_Driver->TypeText(IDC_COMBO_PORT, QString::fromStdString(port));
        ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_EPROMTYPE, k2716));
        m_Driver->ClickRadioIndicator(IDC_RADIO_BLANKCHECK);
    }

    // The first two lines of the message for a port that does not open. The tests add the reason
    // that follows as the third.
    const QString m_Refused =
        QStringLiteral("The port could not be opened !\nProbably it is in use or wrong parameters.\n");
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
    // Three of the names come from the list of ports. The fourth, ttyACM7, comes from the settings
    // and is sorted in between the others.
    EXPECT_EQ(items,
              (QStringList{QString::fromStdString(m_Burner.PortName()), "ttyACM7", "ttyS0", "ttyUSB0"}));
    EXPECT_EQ(ports->currentText(), "ttyACM7");

    ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_EPROMTYPE, k2716));
    m_Driver->ClickRadioIndicator(IDC_RADIO_BLANKCHECK);
    // The stored name is short, and the message shows it as the full device path that could not be
    // found.
    EXPECT_EQ(StartAndReadTheMessage(),
              m_Refused + "The system cannot find the file specified: /dev/ttyACM7.");
    CloseWindow();
    // The failed open does not replace the stored port with one that is attached.
    EXPECT_NE(m_Folder.Read("EpromBurner.ini").find("ComPort=ttyACM7\r\n"), std::string::npos);
}

QStringList ItemsOf(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

// In the order of a sorted combo box.
QStringList Sorted(QStringList items)
{
    items.sort(Qt::CaseInsensitive);
    return items;
}

TEST_F(WindowPortTest, APortTypedIntoThePortBoxIsUsedAndStoredAsTyped)
{
    ASSERT_TRUE(m_Burner.Start());
    // Set before OpenWindow(), which makes the port list. The burner can be reached, but the list
    // does not show it, so the port has to be typed.
    m_BurnerListed = false;
    OpenWindow();
    const QString typed = QString::fromStdString(m_Burner.PortName());
    QComboBox* ports = m_Driver->Combo(IDC_COMBO_PORT);
    EXPECT_EQ(ItemsOf(*ports), (QStringList{"ttyS0", "ttyUSB0"}));
    m_Driver->TypeText(IDC_COMBO_PORT, typed);
    ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_EPROMTYPE, k2716));
    m_Driver->ClickRadioIndicator(IDC_RADIO_BLANKCHECK);
    m_Driver->ClickButton(IDC_BUTTON_ACTION);
    ASSERT_TRUE(WaitForTheEnd("Command successfully executed.")) << Status().toStdString();
    EXPECT_EQ(ports->currentText(), typed);
    CloseWindow();
    EXPECT_NE(m_Folder.Read("EpromBurner.ini").find("ComPort=" + m_Burner.PortName() + "\r\n"),
              std::string::npos);
}

// The list is made again when a device arrives or goes, as the kernel reports it (a pseudo-terminal
// made and closed here), and when it opens; the chosen port stays chosen, one that went away too.
TEST_F(WindowPortTest, TheListFollowsTheDevicesAndKeepsTheChosenPort)
{
    ASSERT_TRUE(m_Burner.Start());
    OpenWindow();
    QComboBox* ports = m_Driver->Combo(IDC_COMBO_PORT);
    const QString burner = QString::fromStdString(m_Burner.PortName());
    ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_PORT, "ttyS0"));

    // The device is made first, because its path goes into the list set below.
    auto arriving = std::make_unique<PseudoTerminal>();
    const QString arrived = QString::fromStdString(arriving->SlavePath());
    m_Ports.Set({"ttyUSB0", "ttyS0", m_Burner.PortName(), arriving->SlavePath()});
    ASSERT_TRUE(ProcessEventsUntil([&] { return ItemsOf(*ports).contains(arrived); }));
    EXPECT_EQ(ports->currentText(), "ttyS0");

    ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_PORT, arrived));
    // The list changes before the device is closed, so a window that reads it when the device goes
    // finds the new state.
    m_Ports.Set({m_Burner.PortName()});
    arriving.reset();
    // Waits for ttyS0 to go, not for the closed device: that one is the chosen port and stays in
    // the list.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !ItemsOf(*ports).contains("ttyS0"); }));
    EXPECT_EQ(ItemsOf(*ports), Sorted({arrived, burner}));
    EXPECT_EQ(ports->currentText(), arrived);

    // Opening the list makes it again at once.
    m_Ports.Set({"ttyACM0", m_Burner.PortName()});
    // No device came or went for this change, and the list is checked without a wait, so it has to
    // be made anew within showPopup() itself.
    ports->showPopup();
    EXPECT_EQ(ItemsOf(*ports), Sorted({arrived, burner, "ttyACM0"}));
    ports->hidePopup();
    EXPECT_EQ(ports->currentText(), arrived);
    CloseWindow();
}

TEST_F(WindowPortTest, ADeviceTheUserMayNotOpenNamesTheGroupToJoin)
{
    PseudoTerminal terminal;
    ChooseABlankcheckOn(terminal.SlavePath());
    QString text;
    {
        // The block limits the switch to another user to the failed Start, so the window is closed
        // as the original user again.
        const UserWithoutAccess outsider(terminal.SlavePath(), "dialout");
        // Without root rights the case cannot be set up, so the test is skipped and not counted as
        // failed.
        if (!outsider.Possible())
            GTEST_SKIP() << "only root can switch to a user outside the device's group";
        text = StartAndReadTheMessage();
    }
    EXPECT_EQ(text, m_Refused + "Access is denied: " + QString::fromStdString(terminal.SlavePath()) +
                        ". Add your user to the group dialout and log in again.");
    CloseWindow();
}

TEST_F(WindowPortTest, ADeviceOnlyRootMayOpenSaysSoAndABusyOneNamesItsHolder)
{
    PseudoTerminal terminal;
    ChooseABlankcheckOn(terminal.SlavePath());
    const QString denied = m_Refused + "Access is denied: " + QString::fromStdString(terminal.SlavePath());
    {
        // Lives to the end of its block, so the device is free again before the second case, whose
        // message is about access rights alone.
        const OtherHolder minicom(terminal.SlavePath(), "minicom");
        ASSERT_TRUE(minicom.IsHolding());
        EXPECT_EQ(StartAndReadTheMessage(),
                  denied + ". It is open in minicom (process " + QString::number(minicom.ProcessId()) + ").");
    }
    {
        // Mode 0600 gives the group no access, so joining it would not help and the message names
        // root instead of a group.
        const UserWithoutAccess outsider(terminal.SlavePath(), "dialout", 0600);
        if (!outsider.Possible())
            GTEST_SKIP() << "only root can switch to a user outside the device's group";
        EXPECT_EQ(StartAndReadTheMessage(), denied + ". Only root may open it.");
    }
    CloseWindow();
}

TEST_F(WindowPortTest, TheListOpensAsWideAsItsLongestNameAndTheToolTipShowsTheChosenOneWhole)
{
    const QString longest = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5XK3RJT-if00-port0");
    // Added before OpenWindow(), so the name is in the list when the window is made.
    m_OtherPorts.push_back(longest.toStdString());
    ASSERT_TRUE(m_Burner.Start());
    OpenWindow();
    QComboBox* ports = m_Driver->Combo(IDC_COMBO_PORT);
    ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_PORT, longest));
    EXPECT_EQ(ports->toolTip(), longest);
    // The width is measured with the box's own font, so the check does not depend on the fonts
    // installed.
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
    // The window is made by hand, because OpenWindow() would put the burner's port into the list.
    // Here it must come from OfferPortForThisRun().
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
    // The offered port was used and even chosen by hand, yet the file still holds the port it had
    // before the run.
    EXPECT_NE(m_Folder.Read("EpromBurner.ini").find("ComPort=ttyUSB0\r\n"), std::string::npos);
}
} // namespace
