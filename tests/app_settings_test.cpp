// What the dialog keeps in EpromBurner.ini: the new file, the keys it adds, how each stored value
// reaches the controls and the port.
#include "support/DialogHarness.h"
#include "support/PseudoTerminal.h"
#include "support/SettingsFileText.h"

#include "burner/protocol/EpromTypes.h"
#include "platform/UserFolders.h"
#include "platform/Win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
// A new section goes to the end of the file and a new key right behind its section's header, so
// the keys of the new Settings section stand in the reverse of their saving order.
std::string SavedSettings(const std::string& documents, const std::string& type = "")
{
    return SETTINGS_FILE_HEAD +
           "\r\n\r\n[Debug]\r\nDebugActive=FALSE\r\n\r\n\r\n[Settings]\r\nEpromType=" + type +
           "\r\nFile=" + documents +
           "Eprom.dat\r\nStopBits=2\r\nParity=None\r\nHandShake=RTS+CTS\r\nByteSize=8\r\nBitrate=9600\r\n"
           "ComPort=\r\n";
}

class SettingsTest : public testing::Test
{
protected:
    std::string Ini() const { return m_Harness.Folder().Read("EpromBurner.ini"); }
    std::string Documents() const { return m_Harness.Folder().Path() + "/"; }

    DialogHarness m_Harness;
};

TEST_F(SettingsTest, TheFirstStartCreatesTheFileWithItsHeaderOnlyAndTheEndAddsEveryKey)
{
    m_Harness.Open();
    EXPECT_EQ(Ini(), SETTINGS_FILE_HEAD);
    m_Harness.Close();
    EXPECT_EQ(Ini(), SavedSettings(Documents()));
}

TEST_F(SettingsTest, AnActionStartSavesTheSettingsEvenWhenItIsRefusedLater)
{
    m_Harness.Open();
    m_Harness.SelectType("2764       ( 21 V )");
    m_Harness.Run(IDC_RADIO_BLANKCHECK);
    ASSERT_EQ(m_Harness.MessageTexts(), std::vector<std::string>{"No port selected."});
    EXPECT_EQ(Ini(), SavedSettings(Documents(), "2764       ( 21 V )"));
}

TEST_F(SettingsTest, NothingIsSavedForARequestWithoutActionOrType)
{
    m_Harness.Open();
    m_Harness.Start();
    m_Harness.Run(IDC_RADIO_BLANKCHECK);
    ASSERT_EQ(m_Harness.MessageTexts(), std::vector<std::string>{"No Eprom type selected."});
    EXPECT_EQ(Ini(), SETTINGS_FILE_HEAD);
}

TEST_F(SettingsTest, OtherKeysSectionsAndCommentsStayAsTheyAre)
{
    const std::string own =
        "; my notes\r\n[Other]\r\nKey=Value ; not a comment\r\n[Settings]\r\nBitrate=2400\r\n";
    ASSERT_TRUE(m_Harness.Folder().Write("EpromBurner.ini", own));
    m_Harness.Open();
    EXPECT_EQ(m_Harness.Backend().SelectedText(IDC_COMBO_BITRATE), "2400");
    m_Harness.Close();
    const std::string saved = Ini();
    EXPECT_EQ(saved.rfind("; my notes\r\n[Other]\r\nKey=Value ; not a comment\r\n[Settings]\r\n", 0), 0u)
        << saved;
    EXPECT_NE(saved.find("Bitrate=2400\r\n"), std::string::npos);
}

TEST_F(SettingsTest, AReadOnlySettingsFileIsNeverChanged)
{
    ASSERT_TRUE(m_Harness.Folder().Write("EpromBurner.ini", "[Settings]\r\nBitrate=1200\r\n"));
    ASSERT_TRUE(SetFileAttributesA(m_Harness.IniPath().c_str(), FILE_ATTRIBUTE_READONLY));
    m_Harness.Open();
    m_Harness.Backend().SelectItem(IDC_COMBO_BITRATE, "300");
    m_Harness.Close();
    EXPECT_EQ(Ini(), "[Settings]\r\nBitrate=1200\r\n");
}

TEST_F(SettingsTest, TheDebugSwitchIsOnForTrueInAnyCaseOnly)
{
    for (const auto& [value, on] : std::vector<std::pair<std::string, bool>>{{"TRUE", true},
                                                                             {"true", true},
                                                                             {" True ", true},
                                                                             {"1", false},
                                                                             {"yes", false},
                                                                             {"TRUE!", false}})
    {
        SCOPED_TRACE(value);
        DialogHarness harness;
        ASSERT_TRUE(harness.Folder().Write("EpromBurner.ini", "[Debug]\r\nDebugActive=" + value + "\r\n"));
        harness.Open();
        harness.Start();
        EXPECT_EQ(harness.Folder().Exists("EpromBurner-Debug.htm"), on);
    }
}

// A stored port that is not attached stays offered and selected, so that Start says why it
// cannot be opened; other values that no item offers leave their combo box empty.
TEST_F(SettingsTest, AStoredValueThatNoItemOffersLeavesItsComboBoxEmptyButAnAbsentPortStays)
{
    ASSERT_TRUE(m_Harness.Folder().Write(
        "EpromBurner.ini", "[Settings]\r\nBitrate=115200\r\nEpromType=2732A\r\nComPort=ttyNONE\r\n"));
    m_Harness.Open();
    HeadlessBackend& backend = m_Harness.Backend();
    EXPECT_EQ(backend.Selection(IDC_COMBO_BITRATE), CB_ERR);
    EXPECT_EQ(backend.Selection(IDC_COMBO_EPROMTYPE), CB_ERR);
    EXPECT_EQ(backend.SelectedText(IDC_COMBO_PORT), "ttyNONE");
    EXPECT_TRUE(backend.IsEnabled(IDC_RADIO_BURN_SLOW));
    EXPECT_FALSE(backend.IsEnabled(IDC_RADIO_ERASE));
    m_Harness.Close();
    EXPECT_NE(Ini().find("ComPort=ttyNONE\r\n"), std::string::npos);
}

// The stored values go to the line although no combo box shows them: the port opens at the
// stored bit rate, and the stored type text without its voltage still names type code 1.
TEST_F(SettingsTest, AStoredBitRateAndTypeThatNoItemOffersAreStillUsed)
{
    PseudoTerminal line;
    ASSERT_TRUE(m_Harness.Folder().Write("EpromBurner.ini",
                                         "[Settings]\r\nBitrate=115200\r\nEpromType=2732A\r\n"
                                         "HandShake=Off\r\n"));
    m_Harness.Open();
    m_Harness.SelectPort(line.SlavePath());
    ASSERT_TRUE(m_Harness.Backend().CheckRadio(IDC_RADIO_BLANKCHECK));
    ASSERT_TRUE(m_Harness.Backend().Click(IDC_BUTTON_ACTION));

    EXPECT_EQ(line.Receive(4), std::string("\x00\x04\x03\x01", 4));
    const termios settings = line.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&settings), B115200);
    ASSERT_TRUE(line.Send(std::string(1, '\0')));
    ASSERT_TRUE(m_Harness.Dialog().WaitUntilIdle(DialogHarness::ACTION_BOUND_MS));
    EXPECT_EQ(m_Harness.Status(), "Command successfully executed.");
}

// The line is given back as the action found it: a terminal that was cooked, echoing and at its
// own speed is so again once the action has closed the port.
TEST_F(SettingsTest, ATerminalUsedAsThePortGetsItsSettingsBackAfterTheAction)
{
    PseudoTerminal line;
    termios cooked = line.SlaveSettings();
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cfsetspeed(&cooked, B1200);
    ASSERT_EQ(tcsetattr(line.MasterDescriptor(), TCSANOW, &cooked), 0);
    const termios before = line.SlaveSettings();
    m_Harness.Open();
    m_Harness.SelectPort(line.SlavePath());
    m_Harness.SelectType(g_EpromTypes[0].ComboText);
    ASSERT_TRUE(m_Harness.Backend().CheckRadio(IDC_RADIO_BLANKCHECK));
    ASSERT_TRUE(m_Harness.Backend().Click(IDC_BUTTON_ACTION));
    EXPECT_EQ(line.Receive(4).size(), 4u);
    const termios during = line.SlaveSettings();
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    ASSERT_TRUE(line.Send(std::string(1, '\0')));
    ASSERT_TRUE(m_Harness.Dialog().WaitUntilIdle(DialogHarness::ACTION_BOUND_MS));

    const termios after = line.SlaveSettings();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(cfgetospeed(&after), B1200);
}

// Installed where files cannot be made (under /usr), or built into a bin folder, the program keeps
// its files in its folder of the user's configuration folder, which it makes; finding out makes
// nothing in the program's folder, and a link planted under a probe's name there stays untouched.
TEST(ProgramFolderTest, AFolderWithoutWriteAccessOrNamedBinGivesWayToTheConfigFolder)
{
    const TempDir folder("eprom-folders");
    ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", folder.File("config/nested"));
    ASSERT_TRUE(folder.Write("victim", "kept"));
    for (const std::string& name : {std::string(".EpromBurner-probe"),
                                    ".EpromBurner-probe." + std::to_string(GetCurrentProcessId()) + ".0"})
        ASSERT_EQ(symlink(folder.File("victim").c_str(), folder.File(name).c_str()), 0);
    ASSERT_TRUE(folder.MakeFolder("unpacked/bin"));

    EXPECT_EQ(GetProgramFolder("/proc/").Str(), folder.File("config/nested/eprom-burner/"));
    EXPECT_TRUE(folder.Exists("config/nested/eprom-burner"));
    EXPECT_EQ(GetProgramFolder((folder.Path() + "/").c_str()).Str(), folder.Path() + "/");
    EXPECT_EQ(GetProgramFolder(folder.File("unpacked/").c_str()).Str(), folder.File("unpacked/"));
    EXPECT_EQ(GetProgramFolder(folder.File("unpacked/bin/").c_str()).Str(),
              folder.File("config/nested/eprom-burner/"));
    EXPECT_EQ(folder.Read("victim"), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              5)
        << "victim, two links, config, unpacked";
    EXPECT_EQ(std::filesystem::directory_iterator(folder.File("unpacked/bin")),
              std::filesystem::directory_iterator());
}

// Without HOME the user database names the home folder; the settings never go to the root.
TEST(ProgramFolderTest, WithoutHomeTheUserDatabaseNamesTheConfigFolder)
{
    ScopedEnvironment environment;
    environment.Unset("HOME");
    environment.Unset("XDG_CONFIG_HOME");
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const std::string home = user->pw_dir;
    char path[4096] = "";
    if (home.empty() || home == "/")
    {
        EXPECT_EQ(GetUserFolderA(USER_FOLDER_SETTINGS, path, sizeof path), 0u);
        return;
    }
    ASSERT_GT(GetUserFolderA(USER_FOLDER_SETTINGS, path, sizeof path), 0u);
    EXPECT_EQ(std::string(path), home + "/.config/");

    environment.Set("HOME", "/");
    environment.Set("XDG_CONFIG_HOME", "relative/config");
    ASSERT_GT(GetUserFolderA(USER_FOLDER_SETTINGS, path, sizeof path), 0u);
    EXPECT_EQ(std::string(path), home + "/.config/") << "HOME=/ is nobody's own folder";
}
} // namespace
