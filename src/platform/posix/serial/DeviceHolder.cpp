/*
 * Searches the descriptor folders under /proc for a given character device. FindDeviceHolder goes
 * through the process folders, leaves out its own process and stops at the first one for which
 * HoldsDevice finds a match; only then is the command name read. Nothing is locked meanwhile, so
 * the answer is a snapshot: the process may end or close the device at any moment.
 */
#include "platform/posix/serial/DeviceHolder.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct FolderCloser
{
    void operator()(DIR* folder) const { closedir(folder); }
};
using Folder = std::unique_ptr<DIR, FolderCloser>;

// A process's folder name: its id; 0 for any other entry of /proc.
pid_t ProcessIdOf(const char* name)
{
    char* end = nullptr;
    const long id = std::strtol(name, &end, 10);
    // The whole name must be a positive number: "1234" gives 1234, while "self" and "12ab" give 0.
    return end != name && *end == '\0' && id > 0 ? static_cast<pid_t>(id) : 0;
}

bool HoldsDevice(pid_t process, dev_t device)
{
    const std::string descriptors = "/proc/" + std::to_string(process) + "/fd";
    const Folder folder(opendir(descriptors.c_str()));
    if (!folder)
        return false;
    while (const dirent* entry = readdir(folder.get()))
    {
        struct stat status;
        const std::string path = descriptors + "/" + entry->d_name;
        // stat follows the descriptor's link to what is open, and comparing device numbers finds
        // the device under whatever path it was opened.
        if (entry->d_name[0] != '.' && stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode) &&
            status.st_rdev == device)
            return true;
    }
    return false;
}

std::string CommandOf(pid_t process)
{
    std::ifstream comm("/proc/" + std::to_string(process) + "/comm");
    std::string command;
    std::getline(comm, command);
    return command;
}
} // namespace

pid_t FindDeviceHolder(dev_t device, std::string& command)
{
    const Folder processes(opendir("/proc"));
    if (!processes)
        return 0;
    const pid_t self = getpid();
    while (const dirent* entry = readdir(processes.get()))
    {
        const pid_t process = ProcessIdOf(entry->d_name);
        if (process != 0 && process != self && HoldsDevice(process, device))
        {
            command = CommandOf(process);
            return process;
        }
    }
    return 0;
}
