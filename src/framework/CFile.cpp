#include "framework/CFile.h"

#include "platform/Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

CFile::~CFile()
{
    Close();
}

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
        openFlags |= O_CREAT | O_TRUNC;
    // shareDenyNone: no lock is taken, so a browser may read the file while it grows.
    m_Descriptor = open(path, openFlags, 0666);
    if (m_Descriptor < 0)
    {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

bool CFile::Write(const void* buffer, UINT count)
{
    const auto* bytes = static_cast<const char*>(buffer);
    while (count > 0 && m_Descriptor >= 0)
    {
        const ssize_t written = write(m_Descriptor, bytes, count);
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
    if (m_Descriptor >= 0)
    {
        close(m_Descriptor);
        m_Descriptor = -1;
    }
}
