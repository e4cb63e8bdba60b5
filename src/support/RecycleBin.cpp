// Moving a file to the recycle bin, so that it can still be restored from there.
#include "support/FileReplacement.h"
#include "system/c_System.h"

#include <cstring>

bool c_System::RemoveFile(CString path)
{
    if (path.IsEmpty())
        return true;
    Trace("Path \"" + path + "\", Recycle " + BoolText(true), "RemoveFile", TRACE_OUTPUT, m_TraceClass);
    if (::PathIsRelativeA(path))
    {
        Trace("Es muß der vollständige Pfad angegeben werden !", "RemoveFile", TRACE_PROGRAMMERS_ERROR,
              m_TraceClass);
        return false;
    }
    // A link goes to the recycle bin itself, whatever it leads to (even nothing); its target keeps
    // its mode, as the attributes are the link's own.
    const bool isLink = GetReplacedFile(path) != path;
    ::SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    if (!isLink && !FileExists(path))
        return true;

    int result = -1;
    {
        auto lock = LockMessageBuffer();
        // The shell takes a list of names, each ended by a NUL and the list by a second one; a path
        // that leaves no room for both is refused.
        const auto length = static_cast<size_t>(path.GetLength());
        if (length + 2 <= sizeof m_MessageBuffer)
        {
            std::memcpy(m_MessageBuffer, static_cast<const char*>(path), length + 1);
            m_MessageBuffer[length + 1] = '\0';
            SHFILEOPSTRUCTA operation{};
            operation.hwnd = m_hMainWindow.load(std::memory_order_acquire);
            operation.wFunc = FO_DELETE;
            operation.pFrom = m_MessageBuffer;
            operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI;
            result = ::SHFileOperationA(&operation);
        }
    }
    if (result != 0)
    {
        Trace("Die Datei \"" + path + "\" konnte nicht in den Papierkorb verschoben werden", "RemoveFile",
              TRACE_API_ERROR, m_TraceClass);
        return false;
    }
    return true;
}
