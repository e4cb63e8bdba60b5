// Files outside the table of handles: a descriptor of their own.
#include "platform/Files.h"
#include "platform/posix/ErrnoErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

PLAIN_FILE OpenPlainFileA(LPCSTR path, DWORD access, DWORD disposition)
{
    // O_CLOEXEC keeps the descriptor out of programs started later with exec.
    int flags = O_CLOEXEC;
    if ((access & GENERIC_READ) != 0 && (access & GENERIC_WRITE) != 0)
        flags |= O_RDWR;
    else if ((access & GENERIC_WRITE) != 0)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    // CREATE_ALWAYS empties an existing file, while CREATE_NEW fails if the name exists, even as a
    // symbolic link. Other dispositions add no flags, so the file must already exist.
    if (disposition == CREATE_ALWAYS)
        flags |= O_CREAT | O_TRUNC;
    else if (disposition == CREATE_NEW)
        flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
    // No lock is taken: nothing is shut out.
    const int descriptor = open(path, flags, 0666);
    if (descriptor < 0)
    {
        SetLastErrorFromErrno(errno);
        return INVALID_PLAIN_FILE;
    }
    return descriptor;
}

BOOL WritePlainFile(PLAIN_FILE file, LPCVOID buffer, DWORD count)
{
    const auto* bytes = static_cast<const char*>(buffer);
    // A write may take only part of the bytes, so the loop continues with the rest. A count of 0
    // succeeds without a system call.
    while (count > 0)
    {
        const ssize_t written = write(static_cast<int>(file), bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        // A result of 0 leaves errno unset and would repeat forever, so it ends as ENOSPC.
        if (written <= 0)
        {
            SetLastErrorFromErrno(written < 0 ? errno : ENOSPC);
            return FALSE;
        }
        bytes += written;
        count -= static_cast<DWORD>(written);
    }
    return TRUE;
}

void ClosePlainFile(PLAIN_FILE file)
{
    close(static_cast<int>(file));
}
