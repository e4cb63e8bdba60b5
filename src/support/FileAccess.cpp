// The file access members of the system object: thin layers over the Win32 file functions that
// trace what they do and report every failure.
#include "platform/Extensions.h"
#include "system/c_System.h"

#include <cstring>

HANDLE c_System::OpenFile(CString path, bool read)
{
    // The result is ignored on purpose: a missing file is fine, and one that could not be deleted
    // is still truncated by CREATE_ALWAYS.
    if (!read)
        ::DeleteFileA(path);
    return OpenTracedFile(path, read, read ? OPEN_EXISTING : CREATE_ALWAYS);
}

HANDLE c_System::CreateNewFile(CString path)
{
    // CREATE_NEW fails when the name is taken, so an existing file is never overwritten; the
    // caller gets nullptr and finds the reason in GetLastError.
    return OpenTracedFile(path, false, CREATE_NEW);
}

// Failure is returned as nullptr, not as INVALID_HANDLE_VALUE, which is what CloseFile tests for.
HANDLE c_System::OpenTracedFile(const CString& path, bool read, DWORD disposition)
{
    const DWORD access = read ? GENERIC_READ : GENERIC_WRITE;
    const char* mode = read ? "Read" : "Write";
    HANDLE handle =
        ::CreateFileA(path, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Fetched before the lock and the trace, whose own calls could change it.
    const DWORD error = ::GetLastError();

    // m_MessageBuffer is shared by the members here, so the lock is held from formatting until the
    // trace has used the text.
    auto lock = LockMessageBuffer();
    if (handle == INVALID_HANDLE_VALUE)
    {
        FormatInto(m_MessageBuffer, sizeof m_MessageBuffer, "Die Datei \"%s\" konnte nicht geöffnet werden",
                   static_cast<const char*>(path));
        TraceApiError(m_MessageBuffer, "OpenFile", m_TraceClass, error);
        // The caller may want to know why, after the trace has made its own calls.
        ::SetLastError(error);
        return nullptr;
    }
    FormatInto(m_MessageBuffer, sizeof m_MessageBuffer, "File \"%s\", %s, Handle %d",
               static_cast<const char*>(path), mode, HandleNumber(handle));
    Trace(m_MessageBuffer, "OpenFile", TRACE_OUTPUT, m_TraceClass);
    return handle;
}

void c_System::CloseFile(HANDLE* handle)
{
    if (*handle == nullptr)
        return;
    ::CloseHandle(*handle);
    auto lock = LockMessageBuffer();
    // The handle is closed by now; just its number is used, to match the line traced at opening.
    FormatInto(m_MessageBuffer, sizeof m_MessageBuffer, "Handle %d", HandleNumber(*handle));
    Trace(m_MessageBuffer, "CloseFile", TRACE_OUTPUT, m_TraceClass);
    *handle = nullptr;
}

// On entry count is the number of bytes wanted, which buffer must have room for; on return it is
// the number read. With 100 bytes left, a request for 512 gives 100, and at the end of the file 0
// without an error trace.
void c_System::ReadFile(HANDLE handle, void* buffer, DWORD* count)
{
    DWORD done = 0;
    if (!::ReadFile(handle, buffer, *count, &done, nullptr))
    {
        const DWORD error = ::GetLastError();
        auto lock = LockMessageBuffer();
        FormatInto(m_MessageBuffer, sizeof m_MessageBuffer, "Fehler beim Lesen aus Datei Handle %d",
                   HandleNumber(handle));
        TraceApiError(m_MessageBuffer, "ReadFile", m_TraceClass, error);
    }
    *count = done;
}

bool c_System::WriteFile(HANDLE handle, const void* buffer, DWORD* count)
{
    DWORD done = 0;
    // The leading :: is needed: without it the name would find this member instead of the Win32
    // function.
    const BOOL written = ::WriteFile(handle, buffer, *count, &done, nullptr);
    *count = done;
    if (written)
        return true;
    const DWORD error = ::GetLastError();
    auto lock = LockMessageBuffer();
    FormatInto(m_MessageBuffer, sizeof m_MessageBuffer, "Fehler beim Schreiben in Datei Handle %d",
               HandleNumber(handle));
    TraceApiError(m_MessageBuffer, "WriteFile", m_TraceClass, error);
    return false;
}

DWORD c_System::GetFileSize(CString path)
{
    // Sharing for writing as well lets a file be measured while OpenTracedFile still holds it open
    // for writing.
    HANDLE handle = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        const DWORD error = ::GetLastError();
        auto lock = LockMessageBuffer();
        m_FileMessage = "Die Datei \"" + path + "\" konnte nicht geöffnet werden";
        TraceApiError(m_FileMessage, "GetFileSize", m_TraceClass, error);
        return INVALID_FILE_SIZE;
    }
    const DWORD size = ::GetFileSize(handle, nullptr);
    // Read before CloseHandle, which may replace it.
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    // An empty file gives 0, which is a valid size; callers must test for INVALID_FILE_SIZE
    // instead.
    if (size == INVALID_FILE_SIZE)
    {
        auto lock = LockMessageBuffer();
        m_FileMessage = "Die Größe der Datei \"" + path + "\" konnte nicht bestimmt werden";
        TraceApiError(m_FileMessage, "GetFileSize", m_TraceClass, error);
    }
    return size;
}

bool c_System::FileExists(CString path)
{
    // A folder has attributes too, so its name also gives true.
    return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}
