// The platform's extensions beyond Win32 as the Windows build gives them: the user's folders from
// the shell, a file known by its name, a path's link target, the longest name, and what stands
// behind a port name. Ctrl-C through the console's control handler is driven in the end-to-end run.

#include "platform/Files.h"
#include "platform/Serial.h"
#include "platform/UserFolders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <string>

namespace
{
TEST(UserFoldersOnWindows, EachFolderIsTheShellsOneEndingInTheSeparator)
{
    const struct
    {
        int folder;
        int shellFolder;
    } cases[] = {
        {USER_FOLDER_DOCUMENTS, CSIDL_PERSONAL},
        {USER_FOLDER_SETTINGS, CSIDL_APPDATA},
        {USER_FOLDER_CACHE, CSIDL_LOCAL_APPDATA},
    };
    for (const auto& c : cases)
    {
        char shell[MAX_PATH] = "";
        ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, c.shellFolder, nullptr, SHGFP_TYPE_CURRENT, shell)));
        char path[MAX_PATH + 1] = "";
        const DWORD length = GetUserFolderA(c.folder, path, sizeof path);
        EXPECT_EQ(std::string(path, length), std::string(shell) + "\\") << c.folder;
    }
    // A folder that does not fit is no folder.
    char small[4] = "xyz";
    EXPECT_EQ(GetUserFolderA(USER_FOLDER_SETTINGS, small, sizeof small), 0u);
    EXPECT_STREQ(small, "");
}

class FilesOnWindows : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Folder.Write("data.bin", "abc")); }

    TempDir m_Folder{"eprom-extensions"};
    const std::string m_File = m_Folder.File("data.bin");
};

TEST_F(FilesOnWindows, AFileIsKnownByItsNameAsByAHandle)
{
    BY_HANDLE_FILE_INFORMATION named{};
    ASSERT_TRUE(GetFileInformationByNameA(m_File.c_str(), &named));
    const HANDLE file = CreateFileA(m_File.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION held{};
    ASSERT_TRUE(GetFileInformationByHandle(file, &held));
    CloseHandle(file);
    EXPECT_EQ(named.dwVolumeSerialNumber, held.dwVolumeSerialNumber);
    EXPECT_EQ(named.nFileIndexHigh, held.nFileIndexHigh);
    EXPECT_EQ(named.nFileIndexLow, held.nFileIndexLow);
    EXPECT_EQ(named.nFileSizeLow, 3u);

    EXPECT_FALSE(GetFileInformationByNameA(m_Folder.File("missing").c_str(), &named));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesOnWindows, APathThatIsNoLinkIsItsOwnTargetWhenItFits)
{
    char target[MAX_PATH] = "";
    EXPECT_EQ(GetLinkTargetPathA(m_File.c_str(), target, sizeof target), m_File.size());
    EXPECT_EQ(target, m_File);
    char small[4] = "";
    EXPECT_EQ(GetLinkTargetPathA(m_File.c_str(), small, sizeof small), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(FilesOnWindows, TheLongestNameIsTheVolumes)
{
    // NTFS, FAT with long names and Wine's view of a Linux file system all take 255.
    EXPECT_EQ(GetMaximumNameLengthA(m_Folder.Path().c_str()), 255u);
    EXPECT_EQ(GetMaximumNameLengthA(m_Folder.File("missing").c_str()), 255u);
}

TEST(SerialDeviceInfoOnWindows, APortNameIsItsDosDevice)
{
    for (const char* name : {"COM97", "\\\\.\\COM97", "COM97:"})
    {
        SERIAL_DEVICE_INFO info;
        ASSERT_TRUE(GetSerialDeviceInfo(name, &info)) << name;
        EXPECT_STREQ(info.Path, "\\\\.\\COM97") << name;
        EXPECT_FALSE(info.Exists) << name;
        // Windows tells neither a group nor the program's own terminal.
        EXPECT_FALSE(info.AccessDenied) << name;
        EXPECT_STREQ(info.Group, "") << name;
        EXPECT_FALSE(info.IsOwnTerminal) << name;
    }
    SERIAL_DEVICE_INFO info;
    EXPECT_FALSE(GetSerialDeviceInfo("", &info));
}
} // namespace
