/*
 * Removes one name through unlink, once lstat has ruled out folders and read-only files.
 */
#include "platform/Files.h"

#include "platform/Errors.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

BOOL DeleteFileA(LPCSTR path)
{
    struct stat status
    {
    };
    if (path == nullptr || lstat(path, &status) != 0)
    {
        SetLastErrorFromErrno(path == nullptr ? ENOENT : errno);
        return FALSE;
    }
    // unlink asks for write permission on the folder only, so the file's own bit is tested here; a
    // link's mode does not count.
    if (S_ISDIR(status.st_mode) || (!S_ISLNK(status.st_mode) && (status.st_mode & S_IWUSR) == 0))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(path) != 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}
