// Where the settings go on Windows: next to the program when its folder can hold files, else in
// the user's application data folder, %APPDATA%\EpromBurner.

#include "app/ProgramFolder.h"
#include "platform/UserFolders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(ProgramFolderOnWindows, AWritableProgramFolderHoldsTheSettings)
{
    const TempDir folder("eprom-program");
    const std::string programFolder = folder.File("");
    EXPECT_EQ(GetProgramFolder(programFolder.c_str()).Str(), programFolder);
}

TEST(ProgramFolderOnWindows, AFolderThatCannotHoldFilesGivesTheApplicationDataFolder)
{
    char appData[MAX_PATH] = "";
    ASSERT_GT(GetUserFolderA(USER_FOLDER_SETTINGS, appData, sizeof appData), 0u);
    const std::string folder = GetProgramFolder("Z:\\no such folder\\bin\\").Str();
    EXPECT_EQ(folder, std::string(appData) + "EpromBurner\\");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}
