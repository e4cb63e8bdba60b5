#include "framework/CFile.h"

CFile::~CFile()
{
    Close();
}

// A plain file rather than a handle: the debug file's trace shows the numbers of the handles the
// actions open, and opening the debug file itself must not shift them.
bool CFile::Open(const char* path, UINT flags, CFileException*)
{
    Close();
    DWORD access = GENERIC_READ;
    if (flags & modeReadWrite)
        access = GENERIC_READ | GENERIC_WRITE;
    else if (flags & modeWrite)
        access = GENERIC_WRITE;
    // shareDenyNone: a plain file shuts nobody out, so a browser may read the file while it grows.
    DWORD disposition = OPEN_EXISTING;
    if (flags & modeCreate)
        disposition = (flags & modeCreateNew) ? CREATE_NEW : CREATE_ALWAYS;
    m_File = OpenPlainFileA(path, access, disposition);
    return IsOpen();
}

bool CFile::Write(const void* buffer, UINT count)
{
    return count == 0 || (IsOpen() && WritePlainFile(m_File, buffer, count));
}

void CFile::Close()
{
    if (IsOpen())
        ClosePlainFile(m_File);
    m_File = INVALID_PLAIN_FILE;
}
