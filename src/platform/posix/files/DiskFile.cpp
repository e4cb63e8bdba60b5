/*
 * Reads and writes on an open disk file share one loop, which checks the access rights, repeats
 * partial transfers and reports the bytes moved. Each direction only supplies the system call for
 * one step. Closing gives up the descriptor and the file's entry in the share table together.
 */
#include "platform/posix/files/DiskFile.h"

#include "platform/Errors.h"
#include "platform/posix/ErrnoErrors.h"

#include <cerrno>
#include <unistd.h>

DiskFile::~DiskFile()
{
    Close();
}

void DiskFile::Close()
{
    // The destructor closes again after an explicit Close(), and this check keeps the share entry
    // from being removed twice.
    if (m_Descriptor.IsValid())
    {
        m_Descriptor.Reset();
        Shares().Leave(m_Holder);
    }
}

BOOL DiskFile::Read(void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped)
{
    return Transfer(GENERIC_READ, count, done, overlapped,
                    [&](DWORD moved, DWORD left)
                    { return read(m_Descriptor.Get(), static_cast<char*>(buffer) + moved, left); });
}

BOOL DiskFile::Write(const void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped)
{
    return Transfer(GENERIC_WRITE, count, done, overlapped,
                    [&](DWORD moved, DWORD left)
                    { return write(m_Descriptor.Get(), static_cast<const char*>(buffer) + moved, left); });
}

// Moves bytes until count, or until a read reaches the end of the file. A write that moves
// nothing has run out of room.
template <class Step>
BOOL DiskFile::Transfer(DWORD neededAccess, DWORD count, DWORD* done, OVERLAPPED* overlapped, Step step)
{
    DWORD moved = 0;
    BOOL result = TRUE;
    if (overlapped != nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        result = FALSE;
    }
    else if ((m_Holder.access & neededAccess) == 0)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        result = FALSE;
    }
    while (result && moved < count)
    {
        // For 10 bytes of which the first step moves 4, the second is called with offset 4 and 6
        // left.
        const ssize_t stepped = step(moved, count - moved);
        if (stepped < 0 && errno == EINTR)
            continue;
        if (stepped > 0)
        {
            moved += static_cast<DWORD>(stepped);
            continue;
        }
        if (stepped == 0 && neededAccess == GENERIC_READ)
            break;
        // A write that returns 0 sets no errno, so ENOSPC is supplied for it.
        SetLastErrorFromErrno(stepped < 0 ? errno : ENOSPC);
        result = FALSE;
    }
    // The count is stored on failure too: 0 for a refused call, the partial count after an error.
    if (done != nullptr)
        *done = moved;
    return result;
}
