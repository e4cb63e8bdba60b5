// Writing a whole text file. The text goes into a new file beside the target, which then replaces
// the target in one step, so that a crash or a full disk never leaves a cut-off file behind.
#include "support/Paths.h"
#include "system/c_System.h"

#include <cstring>

namespace
{
bool IsReadOnlyFile(CString path)
{
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// The replacement's name is this process's own: another running copy of the program that writes
// the same file at the same time must neither remove nor rename the other's half-written text.
CString ReplacementPath(CString path)
{
    CString name;
    name.Format(".%s.%u.new", static_cast<const char*>(GetFileNamePart(path)),
                static_cast<unsigned>(::GetCurrentProcessId()));
    return GetFolderPart(path) + name;
}

void ReportRefusal(c_System& system, const char* format, CString path, const char* functionName, DWORD error)
{
    auto lock = system.LockMessageBuffer();
    FormatInto(system.MessageBuffer(), c_System::MESSAGE_BUFFER_SIZE, format, static_cast<const char*>(path));
    system.TraceApiError(system.MessageBuffer(), functionName, CLASS_SYSTEM, error);
}
} // namespace

bool c_System::WriteTextFile(CString path, const char* text)
{
    Trace(path, "WriteTextFile", TRACE_OUTPUT, m_TraceClass);
    // A read-only file is refused as opening it for writing would refuse it, and stays as it is.
    if (IsReadOnlyFile(path))
    {
        ReportRefusal(*this, "Die Datei \"%s\" konnte nicht geöffnet werden", path, "OpenFile",
                      ERROR_ACCESS_DENIED);
        return false;
    }
    const CString replacement = ReplacementPath(path);
    HANDLE handle = OpenFile(replacement, false);
    if (handle == nullptr)
        return false;
    const auto length = static_cast<DWORD>(std::strlen(text));
    DWORD count = length;
    const bool written = WriteFile(handle, text, &count) && count == length;
    const bool onDisk = written && ::FlushFileBuffers(handle);
    const DWORD flushError = ::GetLastError();
    CloseFile(&handle);
    if (!onDisk)
    {
        // A short write is reported by WriteFile; a failed flush is reported here.
        if (written)
            ReportRefusal(*this, "Die Datei \"%s\" konnte nicht ersetzt werden", path, "WriteTextFile",
                          flushError);
        ::DeleteFileA(replacement);
        return false;
    }
    const BOOL replaced =
        FileExists(path)
            ? ::ReplaceFileA(path, replacement, nullptr, REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)
            : ::MoveFileExA(replacement, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced)
    {
        ReportRefusal(*this, "Die Datei \"%s\" konnte nicht ersetzt werden", path, "WriteTextFile",
                      ::GetLastError());
        ::DeleteFileA(replacement);
        return false;
    }
    return true;
}
