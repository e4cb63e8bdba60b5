#include "app/ProgramFolder.h"

#include "platform/UserFolders.h"
#include "platform/Win32.h"
#include "support/Paths.h"

#include <mutex>

namespace
{
constexpr const char* CONFIG_FOLDER_NAME = "eprom-burner";
constexpr const char* BUILD_FOLDER_NAME = "bin";
constexpr DWORD FOLDER_PATH_SIZE = 4096;

std::mutex overrideMutex;
CString folderOverride;

// A folder named bin holds programs (a build tree's output, ~/bin, /usr/local/bin), not their
// settings.
bool IsProgramsFolder(const CString& folder)
{
    CString withoutSeparator = folder;
    withoutSeparator.TrimRight("/");
    return GetFileNamePart(withoutSeparator) == BUILD_FOLDER_NAME;
}

// Empty when the user has no folder of their own for settings.
CString UserConfigFolder()
{
    char folder[FOLDER_PATH_SIZE] = "";
    if (GetUserFolderA(USER_FOLDER_SETTINGS, folder, sizeof folder) == 0)
        return "";
    return CString(folder) + CONFIG_FOLDER_NAME;
}

// Makes each missing folder of path, which is a full path.
void MakeFolders(const CString& path)
{
    for (int separator = path.Find('/', 1); separator > 0; separator = path.Find('/', separator + 1))
        CreateDirectoryA(path.Left(separator), nullptr);
    CreateDirectoryA(path, nullptr);
}
} // namespace

CString GetProgramFolder(const CString& moduleFolder)
{
    {
        std::lock_guard lock(overrideMutex);
        if (!folderOverride.IsEmpty())
            return folderOverride;
    }
    if (!moduleFolder.IsEmpty() && !IsProgramsFolder(moduleFolder) && CanCreateFilesInA(moduleFolder))
        return moduleFolder;
    CString folder = UserConfigFolder();
    // Without a folder of the user's own the program's folder is all there is; the settings then
    // stay unwritten rather than going anywhere else.
    if (folder.IsEmpty())
        return moduleFolder;
    MakeFolders(folder);
    AppendBackslash(folder);
    return folder;
}

void SetProgramFolderOverride(const CString& folder)
{
    std::lock_guard lock(overrideMutex);
    folderOverride = folder;
}
