/*
 * Finds the user's home, settings, cache and documents folders from the environment, falling back
 * on the user database for the home folder and reading user-dirs.dirs for the documents. OwnFolder
 * filters the environment values, so a relative one counts as not set. An empty string means "not
 * found" throughout, and GetUserFolderA turns it into a last error. Nothing is cached or created.
 */
#include "platform/posix/shell/XdgFolders.h"

#include "platform/Errors.h"
#include "platform/UserFolders.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace
{
// An absolute folder without its trailing separators; "" for anything else and for the root,
// which is nobody's own folder.
std::string OwnFolder(const char* value)
{
    if (value == nullptr || value[0] != '/')
        return "";
    std::string folder = value;
    // "/data//" becomes "/data"; "//" runs down to "".
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string UserDatabaseHome()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 where the system names no limit, hence the fixed size.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* user = nullptr;
    // A user without an entry is no error to getpwuid_r: it returns 0 and leaves user null.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &user) != 0 || user == nullptr)
        return "";
    // pw_dir points into buffer, so it is copied before buffer goes.
    return OwnFolder(user->pw_dir);
}
} // namespace

std::string HomeFolder()
{
    const std::string home = OwnFolder(std::getenv("HOME"));
    return home.empty() ? UserDatabaseHome() : home;
}

std::string XdgFolder(const char* variable, const char* belowHome)
{
    const std::string value = OwnFolder(std::getenv(variable));
    if (!value.empty())
        return value;
    const std::string home = HomeFolder();
    return home.empty() ? "" : home + "/" + belowHome;
}

DWORD GetUserFolderA(int folder, LPSTR path, DWORD size)
{
    std::string found;
    switch (folder)
    {
    case USER_FOLDER_DOCUMENTS:
        found = DocumentsFolder();
        break;
    case USER_FOLDER_SETTINGS:
        found = XdgFolder("XDG_CONFIG_HOME", ".config");
        break;
    case USER_FOLDER_CACHE:
        found = XdgFolder("XDG_CACHE_HOME", ".cache");
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (path == nullptr || size == 0)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Emptied before the remaining checks, so that a failure below leaves the caller an empty
    // string.
    path[0] = '\0';
    if (found.empty())
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    found += '/';
    // Equal is too small as well, for the terminator: "/data/" has 6 characters and needs a size
    // of 7. The count returned leaves the terminator out.
    if (found.size() >= size)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(path, found.c_str(), found.size() + 1);
    return static_cast<DWORD>(found.size());
}

namespace
{
// A value of user-dirs.dirs: "$HOME/yyy" or "/yyy", shell-escaped inside the quotes.
std::string UserDirValue(const std::string& quoted, const std::string& home)
{
    // The length is checked first because a lone quote would pass as both front and back.
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
        return "";
    std::string value;
    for (size_t i = 1; i + 1 < quoted.size(); ++i)
    {
        // A backslash gives way to the character after it, but never to the closing quote.
        if (quoted[i] == '\\' && i + 2 < quoted.size())
            ++i;
        value += quoted[i];
    }
    // The sixth character must end the name: "$HOME/Docs" is taken, "$HOMES/Docs" falls through to
    // OwnFolder and gives "".
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
        return home.empty() ? "" : home + value.substr(5);
    return OwnFolder(value.c_str());
}
} // namespace

std::string DocumentsFolder()
{
    const std::string home = HomeFolder();
    std::ifstream dirs(XdgFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    // The file is a shell script to the other readers of it: a later assignment wins.
    std::string folder = home;
    while (std::getline(dirs, line))
    {
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line.compare(first, key.size(), key) == 0)
        {
            std::string quoted = line.substr(first + key.size());
            // For a blank value find_last_not_of gives npos, and npos + 1 is 0, so the whole
            // string is erased.
            quoted.erase(quoted.find_last_not_of(" \t\r") + 1);
            const std::string value = UserDirValue(quoted, home);
            // An unusable value leaves the earlier assignment, or the home folder, in force.
            if (!value.empty())
                folder = value;
        }
    }
    return folder;
}
