/*
 * Keeps a last error for each thread in Windows numbers and translates through two constant
 * tables: one from errno to such a number, one from the number to its message text. Platform code
 * that fails hands its errno to SetLastErrorFromErrno, which looks it up and stores the result for
 * GetLastError; FormatMessageA then turns a number into text. Nothing here reads errno itself, so
 * a caller must pass the value on before another system call overwrites it.
 */
#include "platform/Errors.h"
#include "platform/posix/ErrnoErrors.h"

#include <cerrno>
#include <cstdio>

namespace
{
// One per thread, so a failure on one thread cannot replace the error that another is about to
// read.
thread_local DWORD lastError = ERROR_SUCCESS;

struct ErrnoMapping
{
    int errnoValue;
    DWORD errorCode;
};

// Several errno values share a number, so the mapping cannot be reversed: EACCES, EPERM and EISDIR
// all become ERROR_ACCESS_DENIED. The search takes the first match, so a second row for the same
// errno would have no effect. On Linux EAGAIN equals EWOULDBLOCK and thus uses its row.
constexpr ErrnoMapping errnoMappings[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EROFS, ERROR_WRITE_PROTECT},
    {EIO, ERROR_GEN_FAILURE},
    {EWOULDBLOCK, ERROR_SHARING_VIOLATION},
    {EEXIST, ERROR_FILE_EXISTS},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EBUSY, ERROR_BUSY},
    {ECANCELED, ERROR_OPERATION_ABORTED},
    {ETIMEDOUT, ERROR_TIMEOUT},
    {ENXIO, ERROR_DEVICE_NOT_CONNECTED},
    {ENODEV, ERROR_DEVICE_NOT_CONNECTED},
    {ENOTTY, ERROR_NOT_SUPPORTED},
    {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
};

struct WindowsText
{
    DWORD errorCode;
    const char* text;
};

// What each number means, as the system's own message texts say it; the errno that a number was
// mapped from may mean something else (ENOTDIR is a missing folder on the way).
constexpr WindowsText windowsTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_BAD_UNIT, "The system cannot find the device specified."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of "
     "the file."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_OPERATION_ABORTED,
     "The I/O operation has been aborted because of either a thread exit or an application request."},
    {ERROR_IO_INCOMPLETE, "Overlapped I/O event is not in a signaled state."},
    {ERROR_IO_PENDING, "Overlapped I/O operation is in progress."},
    {ERROR_NOACCESS, "Invalid access to memory location."},
    {ERROR_COUNTER_TIMEOUT, "A serial I/O operation completed because the timeout period expired."},
    {ERROR_DEVICE_NOT_CONNECTED, "The device is not connected."},
    {ERROR_PRIVILEGE_NOT_HELD, "A required privilege is not held by the client."},
    {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
};

// Null means that the table has no row for the code. The result points to a string literal, so it
// stays valid and must not be freed.
const char* TextForCode(DWORD code)
{
    for (const auto& row : windowsTexts)
    {
        if (row.errorCode == code)
            return row.text;
    }
    return nullptr;
}
} // namespace

DWORD GetLastError()
{
    return lastError;
}

void SetLastError(DWORD errorCode)
{
    lastError = errorCode;
}

// An errno without a row, 0 included, becomes ERROR_GEN_FAILURE and not ERROR_SUCCESS, so call
// this only after something has failed.
DWORD ErrorFromErrno(int errnoValue)
{
    for (const auto& row : errnoMappings)
    {
        if (row.errnoValue == errnoValue)
            return row.errorCode;
    }
    return ERROR_GEN_FAILURE;
}

void SetLastErrorFromErrno(int errnoValue)
{
    SetLastError(ErrorFromErrno(errnoValue));
}

// Looks up system messages alone and copies them into the caller's own buffer; source, language
// and arguments play no part. The result is the length without the NUL, or 0 with the last error
// set.
DWORD FormatMessageA(DWORD flags, LPCVOID /*source*/, DWORD messageId, DWORD /*languageId*/, LPSTR buffer,
                     DWORD size, va_list* /*arguments*/)
{
    const char* text = (flags & FORMAT_MESSAGE_FROM_SYSTEM) ? TextForCode(messageId) : nullptr;
    if (text == nullptr)
    {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    if (buffer == nullptr || size == 0)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // snprintf returns the length that the whole text needs, without its NUL, so a result equal to
    // size already means a lost character. "Access is denied." has 17 characters, 19 with the line
    // end, and so needs a size of at least 20.
    const int written = std::snprintf(buffer, size, "%s\r\n", text);
    if (written < 0 || static_cast<DWORD>(written) >= size)
    {
        // Leaves an empty string and not a cut-off message for a caller that ignores the result.
        buffer[0] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return static_cast<DWORD>(written);
}
