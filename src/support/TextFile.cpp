// Writing a whole text file. The text goes into a new file beside the target, which then replaces
// the target in one step, so that a crash or a full disk never leaves a cut-off file behind.
#include "support/FileReplacement.h"
#include "system/c_System.h"

#include <cstring>

namespace
{
constexpr const char* REPLACEMENT_SUFFIX = ".new";

void ReportFailure(c_System& system, const char* format, CString path, const char* functionName, DWORD error)
{
    auto lock = system.LockMessageBuffer();
    FormatInto(system.MessageBuffer(), c_System::MESSAGE_BUFFER_SIZE, format, static_cast<const char*>(path));
    system.TraceApiError(system.MessageBuffer(), functionName, CLASS_SYSTEM, error);
}
} // namespace

bool c_System::WriteTextFile(CString path, const char* text)
{
    Trace(path, "WriteTextFile", TRACE_OUTPUT, m_TraceClass);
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
    const auto length = static_cast<DWORD>(std::strlen(text));
    DWORD count = length;
    if (!WriteFile(replacement.Handle(), text, &count) || count != length)
        return false;
    if (replacement.Commit())
        return true;
    ReportFailure(*this, "Die Datei \"%s\" konnte nicht ersetzt werden", path, "WriteTextFile",
                  ::GetLastError());
    return false;
}
