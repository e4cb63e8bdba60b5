#include "framework/CFile.h"

#ifdef _WIN32
#include "platform/Files.h"
#include "platform/Handles.h"
#else
#include "platform/posix/ErrnoErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

CFile::~CFile()
{
    Close();
}

#ifdef _WIN32

bool CFile::Open(const char* path, UINT flags, CFileException*)
{
    Close();
    DWORD access = GENERIC_READ;
    if (flags & modeReadWrite)
        access = GENERIC_READ | GENERIC_WRITE;
    else if (flags & modeWrite)
        access = GENERIC_WRITE;
    // shareDenyNone: a browser may read the file while it grows.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    DWORD disposition = OPEN_EXISTING;
    if (flags & modeCreate)
        disposition = (flags & modeCreateNew) ? CREATE_NEW : CREATE_ALWAYS;
    const HANDLE file =
        CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    m_File = file;
    return true;
}

bool CFile::Write(const void* buffer, UINT count)
{
    const auto* bytes = static_cast<const char*>(buffer);
    while (count > 0 && IsOpen())
    {
        DWORD written = 0;
        if (!WriteFile(m_File, bytes, count, &written, nullptr) || written == 0)
            return false;
        bytes += written;
        count -= written;
    }
    return count == 0;
}

void CFile::Close()
{
    if (IsOpen())
        CloseHandle(m_File);
    m_File = nullptr;
}

#else

// A plain descriptor rather than a handle of the platform's table: the debug file's trace shows the
// numbers of the handles the actions open, and opening the debug file itself must not shift them.
bool CFile::Open(const char* path, UINT flags, CFileException*)
{
    Close();
    int openFlags = O_CLOEXEC;
    if (flags & modeReadWrite)
        openFlags |= O_RDWR;
    else if (flags & modeWrite)
        openFlags |= O_WRONLY;
    else
        openFlags |= O_RDONLY;
    if (flags & modeCreate)
        openFlags |= (flags & modeCreateNew) ? O_CREAT | O_EXCL | O_NOFOLLOW : O_CREAT | O_TRUNC;
    // shareDenyNone: no lock is taken, so a browser may read the file while it grows.
    m_File = open(path, openFlags, 0666);
    if (m_File < 0)
    {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

bool CFile::Write(const void* buffer, UINT count)
{
    const auto* bytes = static_cast<const char*>(buffer);
    while (count > 0 && IsOpen())
    {
        const ssize_t written = write(m_File, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            SetLastErrorFromErrno(written < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += written;
        count -= static_cast<UINT>(written);
    }
    return count == 0;
}

void CFile::Close()
{
    if (IsOpen())
        close(m_File);
    m_File = -1;
}

#endif
