#include "app/ProgramFolder.h"

#include "platform/Win32.h"
#include "support/Paths.h"
#ifdef _WIN32
#include "platform/UserFolders.h"
#endif

#include <cstdlib>
#include <mutex>

namespace
{
#ifdef _WIN32
constexpr const char* CONFIG_FOLDER_NAME = "EpromBurner";
#else
constexpr const char* CONFIG_FOLDER_NAME = "eprom-burner";
#endif
constexpr const char* PROBE_FILE_NAME = ".EpromBurner-probe";

std::mutex overrideMutex;
CString folderOverride;

bool CanCreateFilesIn(const CString& folder)
{
    const CString probe = folder + PROBE_FILE_NAME;
    const HANDLE file =
        CreateFileA(probe, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    DeleteFileA(probe);
    return true;
}

#ifdef _WIN32
CString UserConfigFolder()
{
    return GetUserFolder(UserFolder::Settings).c_str();
}
#else
CString UserConfigFolder()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/')
        return configHome;
    const char* home = std::getenv("HOME");
    return CString(home != nullptr ? home : "") + "/.config";
}
#endif

// Makes each missing folder of path, which is a full path.
void MakeFolders(const CString& path)
{
    for (int separator = path.Find(PATH_SEPARATOR, 1); separator > 0;
         separator = path.Find(PATH_SEPARATOR, separator + 1))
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
    if (!moduleFolder.IsEmpty() && CanCreateFilesIn(moduleFolder))
        return moduleFolder;
    CString folder = UserConfigFolder();
    AppendBackslash(folder);
    folder += CONFIG_FOLDER_NAME;
    MakeFolders(folder);
    AppendBackslash(folder);
    return folder;
}

void SetProgramFolderOverride(const CString& folder)
{
    std::lock_guard lock(overrideMutex);
    folderOverride = folder;
}
