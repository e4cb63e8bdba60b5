// The settings table: the dialog's nine settings in the settings file, switches, defaults, overflow.
#include "support/DebugFileCapture.h"
#include "support/SettingsFileText.h"
#include "support/TempDir.h"
#include "support/c_Ini.h"
#include "support/c_Variables.h"
#include "system/c_System.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// The dialog's settings, registered as the dialog registers them.
struct DialogSettings
{
    BOOL debugActive = FALSE;
    CString comPort, bitrate, byteSize, handShake, parity, stopBits, file, epromType;
    // The table is given the addresses of the fields above: LoadAll writes through them and
    // SaveAll reads whatever they hold at that moment. A DialogSettings must therefore stay where
    // it was built while its table is in use.
    c_Variables variables;

    // The order of the calls shows in the file. A new key goes directly behind its section header,
    // so [Settings] ends up reversed, with EpromType first and ComPort last.
    explicit DialogSettings(c_Ini* ini)
    {
        variables.RegisterBool(ini, "Debug", "DebugActive", FALSE, &debugActive);
        variables.RegisterString(ini, "Settings", "ComPort", "", &comPort);
        variables.RegisterString(ini, "Settings", "Bitrate", "9600", &bitrate);
        variables.RegisterString(ini, "Settings", "ByteSize", "8", &byteSize);
        variables.RegisterString(ini, "Settings", "HandShake", "RTS+CTS", &handShake);
        variables.RegisterString(ini, "Settings", "Parity", "None", &parity);
        variables.RegisterString(ini, "Settings", "StopBits", "2", &stopBits);
        variables.RegisterString(ini, "Settings", "File", "/home/user/Documents/Eprom.dat", &file);
        variables.RegisterString(ini, "Settings", "EpromType", "", &epromType);
    }
};

class SettingsFile : public testing::Test
{
protected:
    TempDir m_Dir{"eprom-variables"};
    // Built from m_Dir, so it has to be declared after it.
    std::string m_Path = m_Dir.File("EpromBurner.ini");
    c_Ini m_Ini;

    // A step of its own and not part of SetUp, because some tests must write the file before it is
    // assigned and one leaves m_Ini unassigned.
    void Assign() { ASSERT_TRUE(m_Ini.AssignIniFile(m_Path.c_str(), SETTINGS_COMMENT_BLOCK)); }
};

// Follows one file through assign, load, save, change and reload. Assigning a missing file creates
// it with the head alone, and the first save writes all nine keys even where the value is still
// the default.
TEST_F(SettingsFile, NineSettingsProduceTheFileByteForByte)
{
    Assign();
    EXPECT_EQ(m_Dir.Read("EpromBurner.ini"), SETTINGS_FILE_HEAD);

    DialogSettings settings(&m_Ini);
    ASSERT_TRUE(settings.variables.LoadAll());
    EXPECT_EQ(settings.debugActive, FALSE);
    EXPECT_EQ(settings.bitrate, "9600");
    EXPECT_EQ(settings.handShake, "RTS+CTS");
    EXPECT_EQ(settings.file, "/home/user/Documents/Eprom.dat");
    EXPECT_EQ(m_Dir.Read("EpromBurner.ini"), SETTINGS_FILE_HEAD) << "loading writes nothing";

    ASSERT_TRUE(settings.variables.SaveAll());
    // A new section is appended with two line breaks in front. [Debug] comes first because its
    // switch is registered first.
    const std::string saved = SETTINGS_FILE_HEAD + "\r\n\r\n[Debug]\r\nDebugActive=FALSE\r\n"
                                                   "\r\n\r\n[Settings]\r\n"
                                                   "EpromType=\r\n"
                                                   "File=/home/user/Documents/Eprom.dat\r\n"
                                                   "StopBits=2\r\n"
                                                   "Parity=None\r\n"
                                                   "HandShake=RTS+CTS\r\n"
                                                   "ByteSize=8\r\n"
                                                   "Bitrate=9600\r\n"
                                                   "ComPort=\r\n";
    EXPECT_EQ(m_Dir.Read("EpromBurner.ini"), saved);

    settings.debugActive = TRUE;
    settings.comPort = "COM3";
    settings.epromType = "2732A     ( 21 V )";
    ASSERT_TRUE(settings.variables.SaveAll());
    // The second save edits the values where they stand, so the expected text is the first one
    // with three replacements. The counts are the lengths of the searched texts, 17 for
    // "DebugActive=FALSE".
    std::string changed = saved;
    changed.replace(changed.find("DebugActive=FALSE"), 17, "DebugActive=TRUE");
    changed.replace(changed.find("ComPort="), 8, "ComPort=COM3");
    changed.replace(changed.find("EpromType="), 10, "EpromType=2732A     ( 21 V )");
    EXPECT_EQ(m_Dir.Read("EpromBurner.ini"), changed);

    // A second c_Ini and fresh fields: TRUE, COM3 and the EPROM type differ from the defaults, so
    // they can only have come from the file. The run of five spaces inside the type has to survive
    // as well.
    c_Ini again;
    ASSERT_TRUE(again.AssignIniFile(m_Path.c_str(), SETTINGS_COMMENT_BLOCK));
    DialogSettings reloaded(&again);
    ASSERT_TRUE(reloaded.variables.LoadAll());
    EXPECT_EQ(reloaded.debugActive, TRUE);
    EXPECT_EQ(reloaded.comPort, "COM3");
    EXPECT_EQ(reloaded.epromType, "2732A     ( 21 V )");
    EXPECT_EQ(reloaded.stopBits, "2");
}

TEST_F(SettingsFile, OtherLinesStayAsTheyAreAtEverySave)
{
    // The key is found in spite of its case and indentation: "comport" is the registered ComPort.
    // The spaces around "=" are dropped, but "; old" belongs to the value, since a semicolon
    // behind a value starts no comment.
    const std::string own = "; my notes\r\n[Settings]\r\n   comport = com7 ; old\r\nColour=blue\r\n"
                            "; trailing comment\r\n[Other]\r\nKey=1";
    m_Dir.Write("EpromBurner.ini", own);
    Assign();
    DialogSettings settings(&m_Ini);
    ASSERT_TRUE(settings.variables.LoadAll());
    EXPECT_EQ(settings.comPort, "com7 ; old");
    settings.comPort = "COM7";
    // The existing line is rewritten in the registered spelling, so "comport = com7 ; old" becomes
    // "ComPort=COM7". "Key=1" has no line break of its own and is ended by the first of the two in
    // front of [Debug], which leaves one empty line instead of two.
    ASSERT_TRUE(settings.variables.SaveAll());
    // New keys go in front of the first word behind the header, so the indentation moves to them.
    EXPECT_EQ(m_Dir.Read("EpromBurner.ini"),
              "; my notes\r\n[Settings]\r\n   EpromType=\r\n"
              "File=/home/user/Documents/Eprom.dat\r\nStopBits=2\r\nParity=None\r\n"
              "HandShake=RTS+CTS\r\nByteSize=8\r\nBitrate=9600\r\nComPort=COM7\r\n"
              "Colour=blue\r\n; trailing comment\r\n[Other]\r\nKey=1"
              "\r\n\r\n[Debug]\r\nDebugActive=FALSE\r\n");
}

TEST_F(SettingsFile, SwitchIsTrueOnlyForTheWordTrue)
{
    struct Case
    {
        const char* line;
        BOOL expected;
    } cases[] = {
        {"DebugActive=TRUE", TRUE},    {"DebugActive=true", TRUE}, {"DebugActive  =   TrUe  ", TRUE},
        {"DebugActive=1", FALSE},      {"DebugActive=yes", FALSE}, {"DebugActive=TRUEX", FALSE},
        {"DebugActive=TRUE x", FALSE}, {"DebugActive=", FALSE},    {"DebugActive", TRUE},
    };
    for (const Case& c : cases)
    {
        m_Dir.Write("EpromBurner.ini", std::string("[Debug]\r\n") + c.line + "\r\n");
        c_Ini ini;
        ASSERT_TRUE(ini.AssignIniFile(m_Path.c_str(), ""));
        // Starts as FALSE while the registered default is TRUE, so a TRUE shows that LoadAll wrote
        // the field, and an expected FALSE cannot be met by the default.
        BOOL debugActive = FALSE;
        c_Variables variables;
        // The default shows through only where the line has no "=".
        variables.RegisterBool(&ini, "Debug", "DebugActive", TRUE, &debugActive);
        ASSERT_TRUE(variables.LoadAll());
        EXPECT_EQ(debugActive, c.expected) << c.line;
    }
}

TEST_F(SettingsFile, EmptyValueIsNotTheDefaultButAMissingKeyIs)
{
    m_Dir.Write("EpromBurner.ini", "[Settings]\r\nComPort=\r\n");
    Assign();
    CString comPort, bitrate;
    c_Variables variables;
    // A field saved empty has to load empty again; if "ComPort=" counted as missing, COM1 would
    // come back.
    variables.RegisterString(&m_Ini, "Settings", "ComPort", "COM1", &comPort);
    variables.RegisterString(&m_Ini, "Settings", "Bitrate", "9600", &bitrate);
    ASSERT_TRUE(variables.LoadAll());
    EXPECT_EQ(comPort, "");
    EXPECT_EQ(bitrate, "9600");
}

TEST_F(SettingsFile, AnyNonZeroSwitchSavesAsTrue)
{
    Assign();
    // BOOL is an int and can hold more than 0 and 1. A save that compared with TRUE, which is 1,
    // would write FALSE for 5.
    BOOL flag = 5;
    c_Variables variables;
    variables.RegisterBool(&m_Ini, "Debug", "DebugActive", FALSE, &flag);
    ASSERT_TRUE(variables.SaveAll());
    EXPECT_NE(m_Dir.Read("EpromBurner.ini").find("\r\nDebugActive=TRUE\r\n"), std::string::npos);
}

// The table holds 100 rows. One registration too many turns off the whole table and not just the
// surplus row: both calls fail and leave the fields and the file untouched.
TEST_F(SettingsFile, TheHundredAndFirstRegistrationDisablesTheTable)
{
    Assign();
    const std::string before = m_Dir.Read("EpromBurner.ini");
    DebugFileCapture capture;
    CString values[102];
    c_Variables variables;
    for (int n = 0; n < 100; ++n)
        variables.RegisterString(&m_Ini, "S", CString("K") + std::to_string(n), "d", &values[n]);
    // Set after registering, so a load that ran in spite of the overflow would show as "d".
    values[0] = "untouched";
    variables.RegisterString(&m_Ini, "S", "K100", "d", &values[100]);
    // A further surplus registration adds no second trace entry; exactly one is expected below.
    variables.RegisterString(&m_Ini, "S", "K101", "d", &values[101]);
    EXPECT_FALSE(variables.LoadAll());
    EXPECT_FALSE(variables.SaveAll());
    EXPECT_EQ(values[0], "untouched");
    EXPECT_EQ(m_Dir.Read("EpromBurner.ini"), before);

    const auto entries = EntriesOf(capture.FinishEntries(), "c_Ini", "c_Variables::Increment");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "Structure Overflow");
    EXPECT_EQ(entries[0].type, TRACE_PROGRAMMERS_ERROR);
}

TEST_F(SettingsFile, HundredRegistrationsWork)
{
    Assign();
    DebugFileCapture capture;
    CString values[100];
    c_Variables variables;
    for (int n = 0; n < 100; ++n)
        variables.RegisterString(&m_Ini, "S", CString("K") + std::to_string(n), "d", &values[n]);
    EXPECT_TRUE(variables.LoadAll());
    // The last row that fits. The file has no [S] section, so the value is the default.
    EXPECT_EQ(values[99], "d");
    EXPECT_TRUE(EntriesOf(capture.FinishEntries(), "c_Ini", "c_Variables::Increment").empty());
}

TEST_F(SettingsFile, UnassignedFileGivesDefaultsAndRefusesTheSave)
{
    DebugFileCapture capture;
    CString comPort = "before";
    c_Variables variables;
    variables.RegisterString(&m_Ini, "Settings", "ComPort", "COM1", &comPort);
    // Without a file a load still succeeds: the default replaces "before" and the failed read
    // leaves one trace entry. Only the save reports the failure to its caller.
    EXPECT_TRUE(variables.LoadAll());
    EXPECT_EQ(comPort, "COM1");
    EXPECT_FALSE(variables.SaveAll());
    const auto entries = capture.FinishEntries();
    EXPECT_EQ(EntriesOf(entries, "c_Ini", "ReadIniData").size(), 1u);
    EXPECT_EQ(EntriesOf(entries, "c_Ini", "WriteIniData").size(), 1u);
}

TEST_F(SettingsFile, AFailedWriteStillWritesTheOtherRows)
{
    m_Dir.Write("locked.ini", "; locked\r\n");
    // Reading stays possible, so the assign below succeeds and only the write fails.
    chmod(m_Dir.File("locked.ini").c_str(), 0444);
    c_Ini locked;
    ASSERT_TRUE(locked.AssignIniFile(m_Dir.File("locked.ini").c_str(), ""));
    Assign();
    CString a = "1", b = "2", c = "3";
    c_Variables variables;
    variables.RegisterString(&m_Ini, "S", "A", "", &a);
    // The failing row stands between two good ones: C in the file shows that SaveAll goes on after
    // a failure, though it returns FALSE at the end.
    variables.RegisterString(&locked, "S", "B", "", &b);
    variables.RegisterString(&m_Ini, "S", "C", "", &c);
    EXPECT_FALSE(variables.SaveAll());
    EXPECT_EQ(m_Dir.Read("locked.ini"), "; locked\r\n");
    const std::string written = m_Dir.Read("EpromBurner.ini");
    EXPECT_NE(written.find("[S]\r\nC=3\r\nA=1\r\n"), std::string::npos);
}
} // namespace
