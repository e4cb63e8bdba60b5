// Following the symbolic links at the end of a path without touching what they lead to.
#include "platform/Errors.h"
#include "platform/Extensions.h"
#include "platform/Files.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// As the kernel gives up on a chain of links.
constexpr int MAX_LINKS = 40;

std::string FolderPartOf(const std::string& path)
{
    const size_t separator = path.rfind(PATH_SEPARATOR);
    return separator == std::string::npos ? "" : path.substr(0, separator + 1);
}

bool ReadLink(const std::string& path, std::string& target)
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer);
    if (length < 0 || static_cast<size_t>(length) >= sizeof buffer)
        return false;
    target.assign(buffer, static_cast<size_t>(length));
    return true;
}
} // namespace

DWORD GetLinkTargetPathA(LPCSTR path, LPSTR finalPath, DWORD size)
{
    if (path == nullptr || finalPath == nullptr || path[0] == '\0')
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string current = path;
    for (int links = 0;; ++links)
    {
        struct stat status
        {
        };
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            break;
        std::string target;
        if (links == MAX_LINKS || !ReadLink(current, target))
        {
            SetLastError(ERROR_CANT_RESOLVE_FILENAME);
            return 0;
        }
        // A relative target is relative to the folder that holds the link.
        current = target[0] == PATH_SEPARATOR ? target : FolderPartOf(current) + target;
    }
    if (current.size() >= size)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(finalPath, current.c_str(), current.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(current.size());
}
