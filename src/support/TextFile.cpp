// Writing a whole file, a text or an image. The bytes go into a new file beside the target, which
// then replaces the target in one step, so that a crash or a full disk never leaves a cut-off file
// behind.
#include "support/FileReplacement.h"
#include "system/c_System.h"

#include <cstring>

namespace
{
constexpr const char* REPLACEMENT_SUFFIX = ".new";

// The error stays the last one, so that the writer's caller can tell why.
void ReportFailure(c_System& system, const char* format, CString path, const char* functionName, DWORD error)
{
    {
        auto lock = system.LockMessageBuffer();
        FormatInto(system.MessageBuffer(), c_System::MESSAGE_BUFFER_SIZE, format,
                   static_cast<const char*>(path));
        system.TraceApiError(system.MessageBuffer(), functionName, CLASS_SYSTEM, error);
    }
    ::SetLastError(error);
}

// Discards the replacement whose write failed; the error of the write stays the last one.
bool Discard(FileReplacement& replacement)
{
    const DWORD error = ::GetLastError();
    replacement.Discard();
    ::SetLastError(error);
    return false;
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
    FileReplacement replacement;
    switch (replacement.Begin(path, REPLACEMENT_SUFFIX))
    {
    case FileReplacement::Start::Begun:
        break;
    case FileReplacement::Start::Refused:
        ReportFailure(*this, "Die Datei \"%s\" konnte nicht geöffnet werden", path, "OpenFile",
                      ::GetLastError());
        return false;
    case FileReplacement::Start::NotCreated:
        return false;
    }
    // A short write is reported by WriteFile; the replacement is then discarded.
    DWORD count = length;
    if (!WriteFile(replacement.Handle(), bytes, &count) || count != length)
        return Discard(replacement);
    if (replacement.Commit())
        return true;
    ReportFailure(*this, "Die Datei \"%s\" konnte nicht ersetzt werden", path, functionName,
                  ::GetLastError());
    return false;
}
