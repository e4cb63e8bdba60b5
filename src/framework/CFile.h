#pragma once
// The framework's binary file, as far as the debug file uses it.

#include "platform/Files.h"

class CFileException;

class CFile
{
public:
    enum OpenFlags : UINT
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,
        // Beyond MFC's flags: with modeCreate, the file is made only where nothing has its name
        // yet, and a link there (even to nothing) is never followed; the open fails instead.
        modeCreateNew = 0x100000,
    };

    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // No exception is thrown; false when the file cannot be opened (GetLastError tells why).
    bool Open(const char* path, UINT flags, CFileException* error = nullptr);
    // Writes all bytes straight to the operating system; false when they could not all be written.
    bool Write(const void* buffer, UINT count);
    void Close();
    bool IsOpen() const { return m_File != INVALID_PLAIN_FILE; }

private:
    PLAIN_FILE m_File = INVALID_PLAIN_FILE;
};
