#include "platform/posix/shell/XdgFolders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

std::string XdgFolder(const char* variable, const char* belowHome)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/')
        return value;
    const std::string home = HomeFolder();
    return home.empty() ? "" : home + "/" + belowHome;
}

namespace
{
// A value of user-dirs.dirs: "$HOME/yyy" or "/yyy", shell-escaped inside the quotes.
std::string UserDirValue(const std::string& quoted, const std::string& home)
{
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
        return "";
    std::string value;
    for (size_t i = 1; i + 1 < quoted.size(); ++i)
    {
        if (quoted[i] == '\\' && i + 2 < quoted.size())
            ++i;
        value += quoted[i];
    }
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
        return home.empty() ? "" : home + value.substr(5);
    return !value.empty() && value[0] == '/' ? value : "";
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
            quoted.erase(quoted.find_last_not_of(" \t\r") + 1);
            const std::string value = UserDirValue(quoted, home);
            if (!value.empty())
                folder = value;
        }
    }
    return folder;
}
