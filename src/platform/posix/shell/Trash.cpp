#include "platform/posix/shell/Trash.h"

#include "platform/posix/files/RenameNoReplace.h"
#include "platform/posix/shell/XdgFolders.h"
#include "platform/termios/UniqueDescriptor.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool IsOwnFolder(const std::string& path)
{
    struct stat status
    {
    };
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid();
}

// Makes path and the folders above it that are missing, each for the user alone. A folder on the
// way may be a link to a folder (a linked data folder); a shared trash is checked before it comes here.
bool MakeFolders(const std::string& path)
{
    struct stat status
    {
    };
    if (stat(path.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode);
    const size_t separator = path.rfind('/');
    if (separator != std::string::npos && separator > 0 && !MakeFolders(path.substr(0, separator)))
        return false;
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// The path as a URI path: every byte but letters, digits, "-._~" and "/" as %XX.
std::string PercentEncoded(const std::string& path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char c : path)
    {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            (c != 0 && std::strchr("-._~/", c) != nullptr))
        {
            encoded += static_cast<char>(c);
        }
        else
        {
            encoded += '%';
            encoded += digits[c >> 4];
            encoded += digits[c & 0x0F];
        }
    }
    return encoded;
}

std::string LocalTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::string TrashRecord(const std::string& originalPath)
{
    return "[Trash Info]\nPath=" + PercentEncoded(originalPath) + "\nDeletionDate=" + LocalTimeNow() + "\n";
}

bool WriteAll(int descriptor, const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size())
    {
        const ssize_t result = write(descriptor, bytes.data() + written, bytes.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        written += static_cast<size_t>(result);
    }
    return true;
}

enum class TrashResult
{
    Moved,
    NameTaken,
    OtherFileSystem,
    Failed,
};

std::string RecordPath(const std::string& trash, const std::string& name)
{
    return trash + "/info/" + name + ".trashinfo";
}

// Creates info/NAME.trashinfo. The record is made first, with O_EXCL, so that two movers never
// pick the same name.
TrashResult ReserveTrashName(const std::string& trash, const std::string& name,
                             const std::string& originalPath)
{
    const std::string record = RecordPath(trash, name);
    UniqueDescriptor file(open(record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.IsValid())
        return errno == EEXIST ? TrashResult::NameTaken : TrashResult::Failed;
    const bool written = WriteAll(file.Get(), TrashRecord(originalPath));
    if (!file.Close() || !written)
    {
        unlink(record.c_str());
        return TrashResult::Failed;
    }
    return TrashResult::Moved;
}

// Moves the file into files/NAME once its record is there; a name taken in files/ is tried no further.
TrashResult MoveUnderName(const std::string& trash, const std::string& name, const std::string& path)
{
    const TrashResult reserved = ReserveTrashName(trash, name, path);
    if (reserved != TrashResult::Moved)
        return reserved;
    const std::string target = trash + "/files/" + name;
    if (RenameNoReplace(path.c_str(), target.c_str()) == 0)
        return TrashResult::Moved;
    const int error = errno;
    unlink(RecordPath(trash, name).c_str());
    if (error == EEXIST)
        return TrashResult::NameTaken;
    return error == EXDEV ? TrashResult::OtherFileSystem : TrashResult::Failed;
}

// The file's own name first, then NAME.2, NAME.3 ... until one is free.
TrashResult MoveIntoTrash(const std::string& trash, const std::string& path)
{
    if (!MakeFolders(trash + "/files") || !MakeFolders(trash + "/info"))
        return TrashResult::Failed;
    const std::string baseName = path.substr(path.rfind('/') + 1);
    constexpr int MAX_ATTEMPTS = 10000;
    for (int attempt = 1; attempt <= MAX_ATTEMPTS; ++attempt)
    {
        const std::string name = attempt == 1 ? baseName : baseName + "." + std::to_string(attempt);
        const TrashResult result = MoveUnderName(trash, name, path);
        if (result != TrashResult::NameTaken)
            return result;
    }
    return TrashResult::Failed;
}

dev_t DeviceOf(const std::string& path)
{
    struct stat status
    {
    };
    return stat(path.c_str(), &status) == 0 ? status.st_dev : 0;
}

// The mount point of the file system that holds path: the highest folder above it on the same device.
// The folder is resolved first, so that a linked folder on the way does not pass for a mount point.
std::string TopFolderOf(const std::string& path)
{
    const std::string given = path.substr(0, path.rfind('/'));
    char resolved[PATH_MAX];
    std::string folder =
        realpath(given.empty() ? "/" : given.c_str(), resolved) != nullptr ? resolved : given;
    if (folder == "/")
        folder.clear();
    const dev_t device = DeviceOf(folder.empty() ? "/" : folder);
    while (!folder.empty())
    {
        const std::string parent = folder.substr(0, folder.rfind('/'));
        if (DeviceOf(parent.empty() ? "/" : parent) != device)
            break;
        folder = parent;
    }
    return folder.empty() ? "/" : folder;
}

// $topdir/.Trash/$uid when the administrator made $topdir/.Trash (sticky, no link), else
// $topdir/.Trash-$uid; each must be the user's own folder.
TrashResult MoveIntoTopTrash(const std::string& path)
{
    const std::string top = TopFolderOf(path);
    const std::string base = top == "/" ? "" : top;
    const std::string uid = std::to_string(geteuid());

    struct stat shared
    {
    };
    const std::string sharedTrash = base + "/.Trash";
    if (lstat(sharedTrash.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) != 0)
    {
        const std::string own = sharedTrash + "/" + uid;
        if ((mkdir(own.c_str(), 0700) == 0 || errno == EEXIST) && IsOwnFolder(own) &&
            MoveIntoTrash(own, path) == TrashResult::Moved)
            return TrashResult::Moved;
    }
    const std::string own = base + "/.Trash-" + uid;
    if ((mkdir(own.c_str(), 0700) == 0 || errno == EEXIST) && IsOwnFolder(own))
        return MoveIntoTrash(own, path);
    return TrashResult::Failed;
}

} // namespace

bool MoveToTrash(const std::string& path)
{
    if (path.empty() || path[0] != '/' || path.back() == '/')
        return false;
    const std::string homeTrash = XdgFolder("XDG_DATA_HOME", ".local/share");
    if (homeTrash.empty())
        return false;
    switch (MoveIntoTrash(homeTrash + "/Trash", path))
    {
    case TrashResult::Moved:
        return true;
    case TrashResult::OtherFileSystem:
        return MoveIntoTopTrash(path) == TrashResult::Moved;
    default:
        return false;
    }
}
