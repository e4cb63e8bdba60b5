#include "framework/CFile.h"

#include "platform/Files.h"
#include "platform/Handles.h"

CFile::~CFile()
{
    Close();
}

bool CFile::Open(const char* path, UINT flags, CFileException*)
{
    Close();
    DWORD access = GENERIC_READ;
    if (flags & modeReadWrite)
        access = GENERIC_READ | GENERIC_WRITE;
    else if (flags & modeWrite)
        access = GENERIC_WRITE;
    // shareDenyNone: a browser may read the file while it grows, and the file may be moved away.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const DWORD disposition = (flags & modeCreate) ? CREATE_ALWAYS : OPEN_EXISTING;
    const HANDLE file =
        CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    m_hFile = file;
    return true;
}

bool CFile::Write(const void* buffer, UINT count)
{
    const auto* bytes = static_cast<const char*>(buffer);
    while (count > 0 && m_hFile != nullptr)
    {
        DWORD written = 0;
        if (!WriteFile(m_hFile, bytes, count, &written, nullptr) || written == 0)
            return false;
        bytes += written;
        count -= written;
    }
    return count == 0;
}

void CFile::Close()
{
    if (m_hFile != nullptr)
    {
        CloseHandle(m_hFile);
        m_hFile = nullptr;
    }
}
