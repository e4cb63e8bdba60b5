/*
 * The kernel's atomic no-replace rename is tried first, with a separate existence check as the
 * fallback.
 */
#include "platform/posix/files/RenameNoReplace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

int RenameNoReplace(const char* existing, const char* target)
{
    if (renameat2(AT_FDCWD, existing, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    struct stat status
    {
    };
    // lstat also finds a dangling symbolic link, which counts as existing.
    if (lstat(target, &status) == 0)
    {
        errno = EEXIST;
        return -1;
    }
    return rename(existing, target);
}
