// Writing a whole text file. The text goes into a new file beside the target, which then replaces
// the target in one step, so that a crash or a full disk never leaves a cut-off file behind.
#include "support/Paths.h"
#include "support/UnfinishedFile.h"
#include "system/c_System.h"

#include <cstring>

namespace
{
constexpr const char* REPLACEMENT_SUFFIX = ".new";

// A read-only file stays as it is, and so does anything that is no regular file: a rename over a
// device or a FIFO would put a plain file in its place. A link whose target is missing is not
// followed to make one.
DWORD RefusalOf(const CString& path, const CString& target)
{
    if (target.IsEmpty())
        return ERROR_CANT_RESOLVE_FILENAME;
    const DWORD attributes = ::GetFileAttributesA(target);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return target == path ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY)) != 0)
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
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
    return ReplaceWholeFile(path, text, static_cast<DWORD>(std::strlen(text)), "WriteTextFile");
}

bool c_System::WriteBinaryFile(CString path, const void* bytes, DWORD length)
{
    return ReplaceWholeFile(path, bytes, length, "WriteBinaryFile");
}

bool c_System::ReplaceWholeFile(CString path, const void* bytes, DWORD length, const char* functionName)
{
    Trace(path, functionName, TRACE_OUTPUT, m_TraceClass);
    // A linked file stays a link: the bytes replace the file the link leads to.
    const CString target = GetReplacedFile(path);
    const DWORD refusal = RefusalOf(path, target);
    if (refusal != ERROR_SUCCESS)
    {
        ReportRefusal(*this, "Die Datei \"%s\" konnte nicht geöffnet werden", path, "OpenFile", refusal);
        return false;
    }
    RemoveAbandonedFiles(target, REPLACEMENT_SUFFIX);
    const CString replacement = GetUnfinishedFilePath(target, REPLACEMENT_SUFFIX);
    HANDLE handle = CreateUnfinishedFile(replacement);
    if (handle == nullptr)
        return false;
    DWORD count = length;
    const bool written = WriteFile(handle, bytes, &count) && count == length;
    const bool onDisk = written && ::FlushFileBuffers(handle);
    const DWORD flushError = ::GetLastError();
    CloseFile(&handle);
    if (!onDisk)
    {
        // A short write is reported by WriteFile; a failed flush is reported here.
        if (written)
            ReportRefusal(*this, "Die Datei \"%s\" konnte nicht ersetzt werden", path, functionName,
                          flushError);
        ::DeleteFileA(replacement);
        return false;
    }
    const BOOL replaced =
        FileExists(target)
            ? ::ReplaceFileA(target, replacement, nullptr, REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)
            : ::MoveFileExA(replacement, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced)
    {
        ReportRefusal(*this, "Die Datei \"%s\" konnte nicht ersetzt werden", path, functionName,
                      ::GetLastError());
        ::DeleteFileA(replacement);
        return false;
    }
    return true;
}
