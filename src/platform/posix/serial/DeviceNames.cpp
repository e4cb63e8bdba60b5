/*
 * Turns a serial device name into a path and describes the device found there. SerialNameOf strips
 * the Windows form of the name, and ResolveDevicePath then walks the rest one component at a time
 * through FindEntry. GetSerialDeviceInfo takes a name already stripped, resolves it the same way
 * and adds rights, owner, group and holder. IsProgramsOwnTerminal works on device numbers, so it
 * recognises a terminal whatever path led to it.
 */
#include "platform/posix/serial/DeviceNames.h"

#include "platform/Serial.h"
#include "platform/posix/serial/DeviceHolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace
{
const std::string devicePrefix = "\\\\.\\";

// lstat does not follow links, so a symbolic link counts as an entry even when its target is gone.
bool Exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// The entry of folder whose name is component without regard to case; empty when none.
std::string FindEntry(const std::string& folder, const std::string& component)
{
    const std::string exact = folder + "/" + component;
    if (Exists(exact))
        return exact;
    // An empty folder stands for the root, because paths are joined as folder + "/" + component.
    DIR* directory = opendir(folder.empty() ? "/" : folder.c_str());
    if (directory == nullptr)
        return "";
    std::string found;
    while (const dirent* entry = readdir(directory))
    {
        // Where several entries differ only in case, the first in directory order wins.
        if (strcasecmp(entry->d_name, component.c_str()) == 0)
        {
            found = folder + "/" + entry->d_name;
            break;
        }
    }
    closedir(directory);
    return found;
}
} // namespace

std::string SerialNameOf(const char* name)
{
    if (name == nullptr)
        return "";
    const std::string text = name;
    if (text.compare(0, devicePrefix.size(), devicePrefix) == 0)
        return text.substr(devicePrefix.size());
    // The only colon must be the last character, with something before it: "COM1:" gives "COM1",
    // but ":" and "C:\file" give an empty name.
    if (text.size() > 1 && text.back() == ':' && text.find(':') == text.size() - 1)
        return text.substr(0, text.size() - 1);
    return "";
}

std::string ResolveDevicePath(const std::string& name, const std::string& deviceRoot)
{
    if (name.empty())
        return "";
    std::string path = name.front() == '/' ? "" : deviceRoot;
    std::size_t start = 0;
    // For "bus/x" start goes 0, 4, 6 and the loop ends as 6 exceeds the size 5. Empty components,
    // from a leading or doubled slash, are skipped.
    while (start <= name.size())
    {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string component = name.substr(start, end - start);
        if (!component.empty())
        {
            path = FindEntry(path, component);
            if (path.empty())
                return "";
        }
        start = end + 1;
    }
    // The device folder itself, as "/dev" would give, is not a device.
    return path == deviceRoot ? "" : path;
}

namespace
{
// Text that does not fit is cut to size - 1 characters and still ends in a NUL.
void CopyInto(char* target, std::size_t size, const std::string& text)
{
    std::snprintf(target, size, "%s", text.c_str());
}

std::string GroupName(gid_t group)
{
    std::vector<char> buffer(4096);
    struct group entry;
    struct group* found = nullptr;
    // The entry's strings lie in buffer, so the name is returned as a string of its own. An
    // unknown id, or an entry too large for the buffer, gives an empty name.
    if (getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return "";
    return found->gr_name;
}

std::string UserName(uid_t user)
{
    std::vector<char> buffer(4096);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return "";
    return found->pw_name;
}

// The controlling terminal as /proc names it in field 7 of the process's stat line; 0 for none.
dev_t ControllingTerminal()
{
    FILE* stat = std::fopen("/proc/self/stat", "r");
    if (stat == nullptr)
        return 0;
    char line[1024] = "";
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    // The command name in parentheses may hold blanks and parentheses of its own.
    const char* end = read ? std::strrchr(line, ')') : nullptr;
    int terminal = 0;
    // After the closing parenthesis come state, parent, process group and session, which are
    // skipped, and then the terminal number.
    if (end == nullptr || std::sscanf(end + 1, " %*c %*d %*d %*d %d", &terminal) != 1 || terminal == 0)
        return 0;
    const auto number = static_cast<unsigned>(terminal);
    // The low 8 bits of the minor number sit below the 12-bit major, the rest above it. For
    // example 34819 is 0x8803: major 0x88 = 136, minor 3.
    return makedev((number >> 8) & 0xFFF, (number & 0xFF) | ((number >> 12) & 0xFFF00));
}

} // namespace

// The program's own terminal is the user's, not a line to a burner: /dev/tty, the controlling
// terminal, and the terminals of the standard input, output and error.
bool IsProgramsOwnTerminal(dev_t device)
{
    if (device == makedev(5, 0) || device == ControllingTerminal())
        return true;
    for (int standard = 0; standard <= 2; ++standard)
    {
        struct stat status;
        // Streams redirected to a file or pipe fail isatty and are passed over.
        if (isatty(standard) && fstat(standard, &status) == 0 && S_ISCHR(status.st_mode) &&
            status.st_rdev == device)
            return true;
    }
    return false;
}

// FALSE means bad arguments only. A device that cannot be found still gives TRUE, with Exists left
// at zero and Path showing where it was expected.
BOOL GetSerialDeviceInfo(LPCSTR portName, SERIAL_DEVICE_INFO* info)
{
    if (portName == nullptr || portName[0] == '\0' || info == nullptr)
        return FALSE;
    *info = {};
    const std::string name = portName;
    const std::string path = ResolveDevicePath(name);
    struct stat status;
    if (path.empty() || stat(path.c_str(), &status) != 0)
    {
        CopyInto(info->Path, sizeof info->Path, name.front() == '/' ? name : "/dev/" + name);
        return TRUE;
    }
    CopyInto(info->Path, sizeof info->Path, path);
    info->Exists = TRUE;
    // The effective user's rights, as the open checks them.
    info->AccessDenied = faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES;
    CopyInto(info->Owner, sizeof info->Owner, UserName(status.st_uid));
    CopyInto(info->Group, sizeof info->Group, GroupName(status.st_gid));
    // Opening for reading and writing takes both group bits; one alone does not count.
    info->GroupMayOpen = (status.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    // Terminal and holder are matched by character device number, so for another kind of file
    // those fields stay zero.
    if (!S_ISCHR(status.st_mode))
        return TRUE;
    info->IsOwnTerminal = IsProgramsOwnTerminal(status.st_rdev);
    std::string command;
    info->HolderProcessId = static_cast<DWORD>(FindDeviceHolder(status.st_rdev, command));
    CopyInto(info->HolderCommand, sizeof info->HolderCommand, command);
    return TRUE;
}
