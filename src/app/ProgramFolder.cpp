#include "app/ProgramFolder.h"

#include "platform/UserFolders.h"
#include "platform/Win32.h"
#include "support/Paths.h"

#include <mutex>

namespace
{
#ifdef _WIN32
constexpr const char* CONFIG_FOLDER_NAME = "EpromBurner";
#else
constexpr const char* CONFIG_FOLDER_NAME = "eprom-burner";
#endif
constexpr const char* BUILD_FOLDER_NAME = "bin";
constexpr const char* PROBE_FILE_NAME = ".EpromBurner-probe";
constexpr DWORD FOLDER_PATH_SIZE = 4096;

std::mutex overrideMutex;
CString folderOverride;

// A folder named bin holds programs (a build tree's output, ~/bin, /usr/local/bin), not their
// settings.
bool IsProgramsFolder(const CString& folder)
{
    const char separator[] = {PATH_SEPARATOR, '\0'};
    CString withoutSeparator = folder;
    withoutSeparator.TrimRight(separator);
    return GetFileNamePart(withoutSeparator) == BUILD_FOLDER_NAME;
}

// A file is made to find out, as permission bits do not tell (root passes them everywhere, /proc
// takes no files): under a name of this process's own, made only where nothing has that name
// (CREATE_NEW follows no link), and removed at once.
bool CanCreateFilesIn(const CString& folder)
{
    constexpr unsigned ATTEMPTS = 10;
    for (unsigned attempt = 0; attempt < ATTEMPTS; ++attempt)
    {
        CString probe;
        probe.Format("%s%s.%u.%u", static_cast<const char*>(folder), PROBE_FILE_NAME,
                     static_cast<unsigned>(GetCurrentProcessId()), attempt);
        const HANDLE file =
            CreateFileA(probe, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
        {
            CloseHandle(file);
            DeleteFileA(probe);
            return true;
        }
        // Another name is tried only when something already has this one.
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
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
    if (!moduleFolder.IsEmpty() && !IsProgramsFolder(moduleFolder) && CanCreateFilesIn(moduleFolder))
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
