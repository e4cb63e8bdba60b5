// Whole actions: the dialog on the headless backend drives the burner emulator on a real
// pseudo-terminal, from the Start button to the result in the status line and on disk.
#include "support/BurnerInFolder.h"
#include "support/DebugFileReader.h"
#include "support/DialogHarness.h"
#include "support/FileSizeLimit.h"
#include "support/RandomImage.h"

#include "burner/protocol/EpromTypes.h"
#include "platform/Win32.h"
#include "port/c_Port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
const std::string OK_TEXT = "Command successfully executed.";
const std::string SAVED_TEXT = "Eprom content successfully saved to file.";
const std::string EQUAL_TEXT = "Compare Result: Eprom and file are equal.";
const std::string TIMEOUT_TEXT = "Error: RS232 Send Command TimeOut";
const std::string PORT_REFUSED = "The port could not be opened !\nProbably it is in use or wrong parameters.";

// Compares images without printing kilobytes of bytes when they differ.
testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return testing::AssertionFailure()
           << actual.size() << " bytes instead of " << expected.size() << ", first difference at offset "
           << (mismatch.first - actual.begin());
}

const EpromType& TypeNamed(const std::string& name)
{
    return *FindEpromType(name);
}

class ActionTest : public testing::Test
{
protected:
    // Starts the emulator with its chips as image files in the test's folder and opens the dialog
    // with the emulator's port selected.
    void StartBurner(BurnerSimConfig config = {}, DWORD rxTotalTimeOut = 5000)
    {
        m_Harness.Open(rxTotalTimeOut);
        RestartBurner(config);
    }

    // The emulator reads its image files when it starts: a new one takes the files as they are now.
    void RestartBurner(BurnerSimConfig config = {})
    {
        ASSERT_TRUE(m_Burner.Start(config));
        m_Harness.SelectPort(m_Burner.PortName());
    }

    ActionOutcome Outcome() { return m_Harness.Dialog().GetActionResult().Outcome; }
    std::string MasterImage() const { return m_Burner.MasterImage(); }
    std::string CopyImage() const { return m_Burner.CopyImage(); }
    std::string DataFile() const { return m_Harness.Folder().File("image.bin"); }
    std::string Read(const std::string& name) const { return m_Harness.Folder().Read(name); }
    void Write(const std::string& name, const std::string& bytes) const
    {
        ASSERT_TRUE(m_Harness.Folder().Write(name, bytes));
    }

    // Chooses the type and the data file and runs the action to its end.
    void RunWithFile(const EpromType& type, int radioId)
    {
        m_Harness.SelectType(type.ComboText);
        m_Harness.TypeFile(DataFile());
        m_Harness.Run(radioId);
    }

    // Starts a save from a burner that answers slowly and returns once the first block is asked
    // for, while the action runs.
    void StartSlowSaveFromMaster(const EpromType& type)
    {
        BurnerSimConfig config;
        config.Faults.Delay = std::chrono::milliseconds(100);
        StartBurner(config);
        m_Harness.SelectType(type.ComboText);
        m_Harness.TypeFile(DataFile());
        ASSERT_TRUE(m_Harness.Backend().CheckRadio(IDC_RADIO_MASTER_SAVE));
        ASSERT_TRUE(m_Harness.Backend().Click(IDC_BUTTON_ACTION));
        ASSERT_TRUE(m_Harness.Backend().WaitFor([this] { return m_Harness.Status() == "Reading data  0%"; },
                                                std::chrono::seconds(10)));
    }

    DialogHarness m_Harness;
    BurnerInFolder m_Burner{m_Harness.Folder()};
};

std::vector<std::string> ReadingTexts(const std::vector<unsigned>& percents, const std::string& result)
{
    std::vector<std::string> texts{"Sending command..."};
    for (unsigned percent : percents)
    {
        texts.push_back(OK_TEXT);
        texts.push_back("Reading data  " + std::to_string(percent) + "%");
    }
    texts.push_back(result);
    return texts;
}

TEST_F(ActionTest, SavingA2716FromMasterShowsTheProgressAndWritesTheChipByteForByte)
{
    const std::string chip = RandomImage(2048, 1);
    Write("master.bin", chip);
    Write("image.bin", "the previous image");
    const auto permissions = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                             std::filesystem::perms::group_read;
    std::filesystem::permissions(DataFile(), permissions);
    StartBurner();
    RunWithFile(TypeNamed("2716"), IDC_RADIO_MASTER_SAVE);

    EXPECT_EQ(m_Harness.StatusTexts(), ReadingTexts({0, 25, 50, 75}, SAVED_TEXT));
    EXPECT_EQ(Outcome(), ActionOutcome::Succeeded);
    EXPECT_TRUE(SameBytes(Read("image.bin"), chip));
    EXPECT_EQ(std::filesystem::status(DataFile()).permissions(), permissions);
    EXPECT_TRUE(m_Harness.Backend().IsEnabled(IDC_BUTTON_ACTION));
    EXPECT_FALSE(g_Port.IsOpen());
    EXPECT_FALSE(m_Harness.SaveFileLeft());
}

// Every type, from either socket: the whole chip arrives byte for byte, and a compare counts the
// bytes in which the other socket's chip differs.
TEST_F(ActionTest, EveryTypeIsReadWholeFromEitherSocket)
{
    m_Harness.Open();
    unsigned seed = 10;
    for (const EpromType& type : g_EpromTypes)
    {
        SCOPED_TRACE(type.Name);
        const std::string master = RandomImage(type.Size, ++seed);
        const std::string copy = RandomImage(type.Size, ++seed);
        Write("master.bin", master);
        Write("copy.bin", copy);
        RestartBurner();

        RunWithFile(type, IDC_RADIO_MASTER_SAVE);
        EXPECT_EQ(m_Harness.Status(), SAVED_TEXT);
        EXPECT_TRUE(SameBytes(Read("image.bin"), master));

        RunWithFile(type, IDC_RADIO_COPY_COMPARE);
        const auto differing =
            std::inner_product(master.begin(), master.end(), copy.begin(), 0u, std::plus<>(),
                               [](char a, char b) { return a != b ? 1u : 0u; });
        EXPECT_EQ(m_Harness.Status(),
                  "Compare Result: Eprom and file differ in " + std::to_string(differing) + " Bytes !");

        RunWithFile(type, IDC_RADIO_COPY_SAVE);
        EXPECT_TRUE(SameBytes(Read("image.bin"), copy));
    }
}

TEST_F(ActionTest, ComparingA27256ThatDiffersInThreeBytesCountsThem)
{
    std::string chip = RandomImage(32768, 2);
    Write("master.bin", chip);
    for (size_t position : {0u, 20000u, 32767u})
        chip[position] = static_cast<char>(~chip[position]);
    Write("image.bin", chip);
    StartBurner();
    RunWithFile(TypeNamed("27256"), IDC_RADIO_MASTER_COMPARE);

    EXPECT_EQ(m_Harness.Status(), "Compare Result: Eprom and file differ in 3 Bytes !");
    EXPECT_EQ(Outcome(), ActionOutcome::Negative);
    EXPECT_EQ(m_Harness.Dialog().GetActionResult().DifferingBytes, 3u);
    const std::vector<std::string> texts = m_Harness.StatusTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), OK_TEXT), 64);
    EXPECT_EQ(texts[texts.size() - 2], "Reading data  98%");
}

// The file for this run is read in place of the file field's, which the settings keep; a change
// of the field ends it.
TEST_F(ActionTest, AFileForThisRunIsReadWhileTheSettingsKeepTheFieldsFile)
{
    const std::string chip = RandomImage(2048, 11);
    Write("master.bin", chip);
    Write("image.bin", chip);
    Write("other.bin", std::string(2048, '\0'));
    StartBurner();
    m_Harness.SelectType(TypeNamed("2716").ComboText);
    m_Harness.TypeFile(m_Harness.Folder().File("other.bin"));
    m_Harness.Dialog().UseFileForThisRun(DataFile().c_str());
    m_Harness.Run(IDC_RADIO_MASTER_COMPARE);
    EXPECT_EQ(m_Harness.Status(), EQUAL_TEXT);
    EXPECT_NE(Read("EpromBurner.ini").find("File=" + m_Harness.Folder().File("other.bin") + "\r\n"),
              std::string::npos);

    m_Harness.TypeFile(m_Harness.Folder().File("other.bin"));
    m_Harness.Run(IDC_RADIO_MASTER_COMPARE);
    EXPECT_EQ(Outcome(), ActionOutcome::Negative);
}

TEST_F(ActionTest, BlankCheckTellsAnEmptyChipFromAProgrammedOne)
{
    StartBurner();
    m_Harness.SelectType(TypeNamed("2764").ComboText);
    m_Harness.Run(IDC_RADIO_BLANKCHECK);
    EXPECT_EQ(m_Harness.StatusTexts(), (std::vector<std::string>{"Sending command...", OK_TEXT}));
    EXPECT_EQ(Outcome(), ActionOutcome::Succeeded);

    Write("copy.bin", std::string(1, '\x7F'));
    RestartBurner();
    m_Harness.Run(IDC_RADIO_BLANKCHECK);
    EXPECT_EQ(m_Harness.StatusTexts(),
              (std::vector<std::string>{"Sending command...", "Blankcheck result: Eprom not empty."}));
    EXPECT_EQ(Outcome(), ActionOutcome::Negative);
}

// Burn slow and fast program the chip block by block; the first answers ("Burning in
// progress...") reach the trace but never the status line.
TEST_F(ActionTest, BurningProgramsTheChipAndShowsOnlyTheSecondResults)
{
    for (int radio : {IDC_RADIO_BURN_SLOW, IDC_RADIO_BURN_FAST})
    {
        SCOPED_TRACE(radio);
        const std::string image = RandomImage(8192, static_cast<unsigned>(radio));
        Write("copy.bin", std::string(8192, '\xFF'));
        Write("image.bin", image);
        Write("EpromBurner.ini", "[Debug]\r\nDebugActive=TRUE\r\n");
        StartBurner();
        m_Harness.SelectType(TypeNamed("2764").ComboText);
        m_Harness.TypeFile(DataFile());
        m_Harness.Run(radio);

        std::vector<std::string> expected;
        for (unsigned block = 0; block < 16; ++block)
        {
            expected.push_back("Burning data  " + std::to_string(block * 512 * 100 / 8192) + "%");
            expected.push_back(OK_TEXT);
        }
        EXPECT_EQ(m_Harness.StatusTexts(), expected);
        EXPECT_EQ(Outcome(), ActionOutcome::Succeeded);
        EXPECT_TRUE(SameBytes(Read("copy.bin"), image));

        const std::vector<TraceEntry> entries = ReadTraceEntries(m_Harness.Dialog().DebugFilePath().Str());
        const std::vector<std::string> results =
            TextsOf(entries, "c_Gui", "CConfigManagerDlg::CmdSentCallback");
        EXPECT_EQ(std::count(results.begin(), results.end(), "Burning in progress..."), 16);
        EXPECT_EQ(TextsOf(entries, "c_Gui", "CConfigManagerDlg::SendData").size(), 16u * 2);
        m_Harness.Close();
        m_Burner.Stop();
    }
}

TEST_F(ActionTest, BurningABitFromZeroToOneFails)
{
    std::string chip(2048, '\xFF');
    chip[700] = '\x00';
    Write("copy.bin", chip);
    Write("image.bin", std::string(2048, '\x55'));
    StartBurner();
    m_Harness.SelectType(TypeNamed("2716").ComboText);
    m_Harness.TypeFile(DataFile());
    m_Harness.Run(IDC_RADIO_BURN_FAST);

    EXPECT_EQ(m_Harness.StatusTexts(),
              (std::vector<std::string>{"Burning data  0%", OK_TEXT, "Burning data  25%",
                                        "Error: Eprom could not be burned."}));
    EXPECT_EQ(Outcome(), ActionOutcome::Failed);
    EXPECT_TRUE(m_Harness.Backend().IsEnabled(IDC_BUTTON_ACTION));
}

TEST_F(ActionTest, ABurnWhoseFirstResultIs134EndsAfterTheFirstBlock)
{
    Write("image.bin", RandomImage(4096, 3));
    BurnerSimConfig config;
    config.Faults.Result[0] = 134;
    StartBurner(config);
    m_Harness.SelectType(TypeNamed("2532").ComboText);
    m_Harness.TypeFile(DataFile());
    m_Harness.Run(IDC_RADIO_BURN_SLOW);

    EXPECT_EQ(m_Harness.StatusTexts(),
              (std::vector<std::string>{"Burning data  0%", "Error: Eprom is not empty."}));
    EXPECT_FALSE(m_Harness.Folder().Exists("copy.bin"));
}

TEST_F(ActionTest, Only2816IsErased)
{
    Write("copy.bin", RandomImage(2048, 4));
    BurnerSimConfig config;
    config.Type0IsEeprom = true;
    StartBurner(config);

    m_Harness.SelectType(TypeNamed("2716").ComboText);
    EXPECT_FALSE(m_Harness.Backend().CheckRadio(IDC_RADIO_ERASE));
    m_Harness.Start();
    EXPECT_EQ(m_Harness.MessageTexts(), std::vector<std::string>{"No action selected."});

    m_Harness.SelectType("2816");
    m_Harness.Run(IDC_RADIO_ERASE);
    EXPECT_EQ(m_Harness.StatusTexts(), (std::vector<std::string>{"Sending command...", OK_TEXT}));
    EXPECT_EQ(Outcome(), ActionOutcome::Succeeded);
    EXPECT_TRUE(SameBytes(Read("copy.bin"), std::string(2048, '\xFF')));

    // A refused request has failed, though the status line still shows the erase's success.
    m_Harness.SelectType(TypeNamed("2716").ComboText);
    m_Harness.Start();
    EXPECT_EQ(m_Harness.Status(), OK_TEXT);
    EXPECT_EQ(Outcome(), ActionOutcome::Failed);
}

// A result code below 128 is shown but lets the read go on, even one without a text of its own;
// a code with bit 7 set ends it, whatever its text.
TEST_F(ActionTest, OnlyAResultWithBit7SetEndsARead)
{
    const std::string unknown = "Unknown error code from burner.";
    const std::string chip = RandomImage(2048, 8);
    Write("master.bin", chip);
    struct Case
    {
        unsigned code;
        std::vector<std::string> texts;
        std::string file;
        ActionOutcome outcome;
    };
    const Case cases[] = {
        {2,
         {"Sending command...", OK_TEXT, "Reading data  0%", unknown, "Reading data  25%", OK_TEXT,
          "Reading data  50%", OK_TEXT, "Reading data  75%", SAVED_TEXT},
         chip,
         ActionOutcome::Succeeded},
        {128,
         {"Sending command...", OK_TEXT, "Reading data  0%", unknown},
         "the previous image",
         ActionOutcome::Failed},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.code);
        Write("image.bin", "the previous image");
        BurnerSimConfig config;
        config.Faults.Result[1] = item.code;
        StartBurner(config);
        RunWithFile(TypeNamed("2716"), IDC_RADIO_MASTER_SAVE);
        EXPECT_EQ(m_Harness.StatusTexts(), item.texts);
        EXPECT_EQ(Outcome(), item.outcome);
        EXPECT_TRUE(SameBytes(Read("image.bin"), item.file));
        EXPECT_FALSE(g_Port.IsOpen());
        m_Harness.Close();
        m_Burner.Stop();
    }
}

// The fourth block of a save does not come: the time-out ends the action, and the file that was
// there before is left as it was.
TEST_F(ActionTest, AReadWhoseFourthBlockTimesOutKeepsTheOldFile)
{
    Write("master.bin", RandomImage(2048, 5));
    Write("image.bin", "the previous image");
    BurnerSimConfig config;
    config.Faults.SilentFromBlock = 3;
    StartBurner(config, DialogHarness::SHORT_TIMEOUT_MS);
    RunWithFile(TypeNamed("2716"), IDC_RADIO_MASTER_SAVE);

    std::vector<std::string> expected = ReadingTexts({0, 25, 50}, TIMEOUT_TEXT);
    EXPECT_EQ(m_Harness.StatusTexts(), expected);
    EXPECT_EQ(Outcome(), ActionOutcome::Failed);
    EXPECT_TRUE(SameBytes(Read("image.bin"), "the previous image"));
    EXPECT_FALSE(m_Harness.SaveFileLeft());
    EXPECT_TRUE(m_Harness.Backend().IsEnabled(IDC_BUTTON_ACTION));
}

TEST_F(ActionTest, ABlockThatStopsShortIsATimeOut)
{
    BurnerSimConfig config;
    config.Faults.CutAfter[1] = 300;
    StartBurner(config, DialogHarness::SHORT_TIMEOUT_MS);
    Write("image.bin", std::string(2048, '\xFF'));
    RunWithFile(TypeNamed("2716"), IDC_RADIO_COPY_COMPARE);
    EXPECT_EQ(m_Harness.StatusTexts(), ReadingTexts({0, 25}, TIMEOUT_TEXT));
}

TEST_F(ActionTest, ABurnerThatNeverAnswersTimesOut)
{
    BurnerSimConfig config;
    config.Faults.SilentFromBlock = 0;
    StartBurner(config, DialogHarness::SHORT_TIMEOUT_MS);
    m_Harness.SelectType(TypeNamed("27128").ComboText);
    m_Harness.Run(IDC_RADIO_BLANKCHECK);
    EXPECT_EQ(m_Harness.StatusTexts(), (std::vector<std::string>{"Sending command...", TIMEOUT_TEXT}));
}

TEST_F(ActionTest, GarbageFromTheBurnerEndsTheActionWithoutSuccess)
{
    BurnerSimConfig config;
    config.Faults.Garbage[0] = 40;
    StartBurner(config, DialogHarness::SHORT_TIMEOUT_MS);
    Write("image.bin", "kept");
    RunWithFile(TypeNamed("2716"), IDC_RADIO_COPY_SAVE);
    EXPECT_NE(m_Harness.Status(), SAVED_TEXT);
    EXPECT_TRUE(SameBytes(Read("image.bin"), "kept"));
    EXPECT_TRUE(m_Harness.Backend().IsEnabled(IDC_BUTTON_ACTION));
}

TEST_F(ActionTest, APortThatDisappearsDuringAReadEndsTheAction)
{
    BurnerSimConfig config;
    config.Faults.HangUpAtBlock = 2;
    Write("EpromBurner.ini", "[Debug]\r\nDebugActive=TRUE\r\n");
    StartBurner(config, DialogHarness::SHORT_TIMEOUT_MS);
    Write("image.bin", "kept");
    RunWithFile(TypeNamed("2716"), IDC_RADIO_COPY_SAVE);
    // The device went away: no time-out is waited for or reported.
    EXPECT_EQ(m_Harness.Status(),
              "Error: The connection to the burner was lost: " + m_Burner.PortName() + " is gone.");
    EXPECT_EQ(Outcome(), ActionOutcome::Failed);
    EXPECT_TRUE(SameBytes(Read("image.bin"), "kept"));
    EXPECT_FALSE(g_Port.IsOpen());
    const std::vector<TraceEntry> entries = ReadTraceEntries(m_Harness.Dialog().DebugFilePath().Str());
    const auto named =
        std::find_if(entries.begin(), entries.end(),
                     [](const TraceEntry& entry)
                     {
                         return entry.type == TRACE_API_ERROR &&
                                entry.text.find("The device is not connected.") != std::string::npos;
                     });
    EXPECT_NE(named, entries.end());
    EXPECT_TRUE(std::none_of(entries.begin(), entries.end(),
                             [](const TraceEntry& entry)
                             { return entry.text.find("TimeOut") != std::string::npos; }));
}

// A save whose file cannot be written in full leaves the old file and no partial one.
TEST_F(ActionTest, ASaveThatCannotBeWrittenInFullKeepsTheOldFileAndSaysSo)
{
    Write("master.bin", RandomImage(2048, 6));
    Write("image.bin", "the previous image");
    StartBurner();
    m_Harness.SelectType(TypeNamed("2716").ComboText);
    m_Harness.TypeFile(DataFile());
    {
        const FileSizeLimit limit(1000);
        m_Harness.Run(IDC_RADIO_MASTER_SAVE);
    }
    EXPECT_EQ(m_Harness.StatusTexts().back(), "");
    EXPECT_EQ(m_Harness.MessageTexts(), std::vector<std::string>{"Error writing the specified file."});
    EXPECT_EQ(Read("image.bin"), "the previous image");
    EXPECT_FALSE(m_Harness.SaveFileLeft());
}

// The old file turns read-only while the chip is read: the new image cannot take its place, so
// the save fails as a short write does, and both files stay as they were before.
TEST_F(ActionTest, ASaveThatCannotReplaceTheOldFileKeepsItAndSaysSo)
{
    Write("master.bin", RandomImage(2048, 10));
    Write("image.bin", "the previous image");
    ASSERT_NO_FATAL_FAILURE(StartSlowSaveFromMaster(TypeNamed("2716")));
    ASSERT_TRUE(SetFileAttributesA(DataFile().c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(m_Harness.Dialog().WaitUntilIdle(DialogHarness::ACTION_BOUND_MS));

    EXPECT_EQ(m_Harness.Status(), "");
    EXPECT_EQ(m_Harness.MessageTexts(), std::vector<std::string>{"Error writing the specified file."});
    EXPECT_EQ(Read("image.bin"), "the previous image");
    EXPECT_FALSE(m_Harness.SaveFileLeft());
    EXPECT_TRUE(m_Harness.Backend().IsEnabled(IDC_BUTTON_ACTION));
}

// Another running copy of the program that saves to the same file keeps its unfinished file
// beside the target, locked while it writes: a save neither removes that file nor puts it in the
// target's place. One whose writer is gone (no lock) is removed by the next save beside it.
TEST_F(ActionTest, ASaveLeavesTheUnfinishedFilesOfOtherCopiesAlone)
{
    const std::string chip = RandomImage(2048, 9);
    Write("master.bin", chip);
    const std::string running =
        ".image.bin." + std::to_string(GetCurrentProcessId() + 1) + ".EpromBurner-save";
    const std::string gone = ".image.bin." + std::to_string(GetCurrentProcessId() + 2) + ".EpromBurner-save";
    const std::vector<std::string> kept = {".image.bin.EpromBurner-save", running,
                                           ".image.bin.x1.EpromBurner-save"};
    for (const std::string& other : kept)
        Write(other, "another copy's unfinished image");
    Write(gone, "a gone copy's unfinished image");
    const HANDLE writer =
        CreateFileA(m_Harness.Folder().File(running).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(LockFileEx(writer, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                           nullptr));
    StartBurner();
    RunWithFile(TypeNamed("2716"), IDC_RADIO_MASTER_SAVE);
    CloseHandle(writer);

    EXPECT_EQ(m_Harness.Status(), SAVED_TEXT);
    EXPECT_TRUE(SameBytes(Read("image.bin"), chip));
    for (const std::string& other : kept)
        EXPECT_EQ(Read(other), "another copy's unfinished image") << other;
    EXPECT_FALSE(m_Harness.Folder().Exists(gone));
}

// A save to what no image may replace is refused with the file's message, the focus on the file,
// before the port is opened: the port is held busy, and its refusal never comes.
TEST_F(ActionTest, ATargetNoImageMayReplaceIsRefusedBeforeThePortOpens)
{
    ASSERT_EQ(mkfifo(m_Harness.Folder().File("fifo").c_str(), 0600), 0);
    StartBurner();
    const HANDLE holder = CreateFileA(("\\\\.\\" + m_Burner.PortName()).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    for (const char* name : {"fifo", "EpromBurner.ini", "EpromBurner-Debug.htm"})
    {
        m_Harness.SelectType(TypeNamed("2716").ComboText);
        m_Harness.TypeFile(m_Harness.Folder().File(name));
        m_Harness.Run(IDC_RADIO_MASTER_SAVE);
        EXPECT_EQ(m_Harness.MessageTexts(),
                  std::vector<std::string>{"The specified file could not be opened."})
            << name;
        EXPECT_EQ(m_Harness.Backend().FocusedControlId(), IDC_EDIT_FILE) << name;
        EXPECT_FALSE(m_Harness.SaveFileLeft()) << name;
    }
    EXPECT_FALSE(m_Harness.Folder().Exists("EpromBurner-Debug.htm"));
    CloseHandle(holder);
    struct stat status
    {
    };
    ASSERT_EQ(lstat(m_Harness.Folder().File("fifo").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(ActionTest, ABusyPortIsRefused)
{
    StartBurner();
    const HANDLE holder = CreateFileA(("\\\\.\\" + m_Burner.PortName()).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    m_Harness.SelectType(TypeNamed("2716").ComboText);
    m_Harness.Run(IDC_RADIO_BLANKCHECK);
    CloseHandle(holder);

    EXPECT_EQ(m_Harness.MessageTexts(),
              std::vector<std::string>{PORT_REFUSED + "\nAccess is denied: " + m_Burner.PortName() +
                                       ". Another program has it open."});
    EXPECT_EQ(m_Harness.Backend().FocusedControlId(), IDC_COMBO_PORT);

    m_Harness.Run(IDC_RADIO_BLANKCHECK);
    EXPECT_EQ(m_Harness.Status(), OK_TEXT);
}

TEST_F(ActionTest, SettingsThatThePortRefusesAreReportedWhenTheActionStarts)
{
    Write("EpromBurner.ini", "[Settings]\r\nHandShake=Sometimes\r\n");
    StartBurner();
    m_Harness.SelectType(TypeNamed("2716").ComboText);
    m_Harness.Run(IDC_RADIO_BLANKCHECK);
    EXPECT_EQ(m_Harness.MessageTexts(), std::vector<std::string>{PORT_REFUSED});
}

// Settings that cannot be stored (the settings file holds a NUL byte here, after which a rewrite
// would lose the user's own lines) are told in the status line once the action has ended, or once
// its refusal has been shown; the action's result is its own.
TEST_F(ActionTest, SettingsThatCannotBeStoredAreToldAtTheActionsEnd)
{
    const std::string settings("[Settings]\r\nBitrate=9600\r\n\0[Mine]\r\nKept=1\r\n", 43);
    Write("EpromBurner.ini", settings);
    const std::string note = "The settings could not be stored: The data is invalid.";
    StartBurner();
    m_Harness.SelectType(TypeNamed("2716").ComboText);
    m_Harness.Run(IDC_RADIO_BLANKCHECK);
    EXPECT_EQ(m_Harness.StatusTexts(), (std::vector<std::string>{"Sending command...", OK_TEXT, note}));
    EXPECT_EQ(Outcome(), ActionOutcome::Succeeded);

    m_Harness.TypeFile(m_Harness.Folder().File("missing.bin"));
    m_Harness.Run(IDC_RADIO_COPY_COMPARE);
    EXPECT_EQ(m_Harness.MessageTexts(), std::vector<std::string>{"The specified file does not exist."});
    EXPECT_EQ(m_Harness.Status(), note);
    m_Harness.Close();
    EXPECT_TRUE(Read("EpromBurner.ini") == settings);
}

// Closing the dialog in the middle of an action ends the action first: the port is closed, no
// partial file is left, and the next dialog finds the line as a new action needs it.
TEST_F(ActionTest, ClosingWhileAnActionRunsEndsItFirst)
{
    Write("master.bin", RandomImage(32768, 7));
    ASSERT_NO_FATAL_FAILURE(StartSlowSaveFromMaster(TypeNamed("27256")));
    m_Harness.Close();

    EXPECT_FALSE(g_Port.IsOpen());
    EXPECT_FALSE(m_Harness.Folder().Exists("image.bin"));
    EXPECT_FALSE(m_Harness.SaveFileLeft());

    m_Harness.Open();
    RestartBurner();
    m_Harness.SelectType(TypeNamed("27256").ComboText);
    m_Harness.Run(IDC_RADIO_BLANKCHECK);
    EXPECT_EQ(m_Harness.Status(), OK_TEXT);
}

// The close box in the program's modal loop while a save runs, answered Yes: the loop goes on while
// the action is stopped, and the dialog ends soon after, long before the save would have ended.
// The old file stays, and no unfinished one is left.
TEST_F(ActionTest, YesToTheStopQuestionEndsTheActionAndThenTheModalDialog)
{
    Write("master.bin", RandomImage(32768, 8));
    Write("image.bin", "the previous image");
    BurnerSimConfig slow;
    slow.Faults.Delay = std::chrono::milliseconds(100);
    ASSERT_TRUE(m_Burner.Start(slow));
    HeadlessBackend& backend = m_Harness.Backend();
    TestDialog dialog(5000);
    std::vector<std::string> questions;
    std::chrono::steady_clock::time_point answered;
    backend.SetMessageBoxHandler(
        [&](const RecordedMessageBox& box)
        {
            if (dialog.IsActionRunning())
                questions.push_back(box.text);
            answered = std::chrono::steady_clock::now();
            return IDYES;
        });
    backend.SetModalLoopStartHandler(
        [&]
        {
            ASSERT_TRUE(backend.SelectIndex(IDC_COMBO_PORT,
                                            dialog.m_ComboPort.AddString(m_Burner.PortName().c_str())));
            ASSERT_TRUE(backend.SelectItem(IDC_COMBO_EPROMTYPE, TypeNamed("27256").ComboText));
            ASSERT_TRUE(backend.TypeText(IDC_EDIT_FILE, DataFile()));
            ASSERT_TRUE(backend.CheckRadio(IDC_RADIO_MASTER_SAVE));
            ASSERT_TRUE(backend.Click(IDC_BUTTON_ACTION));
            ASSERT_TRUE(backend.WaitFor([&] { return m_Harness.Status() == "Reading data  0%"; },
                                        std::chrono::seconds(10)));
            backend.CloseWindow();
            // The question is answered, the action still runs: the dialog waits for nothing here.
            EXPECT_TRUE(backend.IsOpen());
        });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);

    EXPECT_LT(std::chrono::steady_clock::now() - answered, std::chrono::seconds(3));
    EXPECT_EQ(questions, std::vector<std::string>{"An action is running. Stop it and close the program?"});
    EXPECT_FALSE(dialog.IsActionRunning());
    EXPECT_FALSE(g_Port.IsOpen());
    EXPECT_EQ(Read("image.bin"), "the previous image");
    EXPECT_FALSE(m_Harness.SaveFileLeft());
}
} // namespace
