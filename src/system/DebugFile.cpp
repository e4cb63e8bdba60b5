/*
 * Creates the HTML trace page, writes its head, closes it again, and adds hex dumps and the system
 * name to what it shows. Opening replaces the old file, writes style rules and legend tables from
 * the type and class tables, and only then lets trace entries in. Opening, closing and tracing
 * share m_TraceMutex, which one thread may take several times over. DetectOsVersion has to run
 * before OpenDebugFile, because the head copies m_OsName once.
 */
#include "framework/WindowFunctions.h"
#include "platform/Extensions.h"
#include "system/c_System.h"

#include <cstdio>
#include <cstring>

namespace
{
// The format must take an int first and an unsigned second, as the arguments are passed in that
// order.
CString Formatted(const char* format, int number, DWORD colour)
{
    CString text;
    text.Format(format, number, static_cast<unsigned>(colour));
    return text;
}

CString Colour(const char* format, DWORD colour)
{
    CString text;
    text.Format(format, static_cast<unsigned>(colour));
    return text;
}

// Besides the state, the text closes the cell and the row that the caller has opened. A mask of 5
// gives ON for bits 0 and 2 and dashes for bit 1.
const char* MaskText(DWORD mask, int bit)
{
    return (mask & (1u << bit)) ? "ON</td></tr>" : "----</td></tr>";
}
} // namespace

CString c_System::ComposeDebugHead(const CString& versionText) const
{
    // Each style rule ends with "}" alone: a ";" behind it makes a browser drop the rule that follows.
    CString head = "<html><head>\r\n<meta charset=\"utf-8\">\r\n<title>Dravik Burner Debug "
                   "Output</title>\r\n<style type=text/css>\r\n"
                   "h2  { margin-bottom:5px; font-size:20; }\r\na { font-family:Courier; font-size:14; "
                   "text-decoration:underline;";
    head += Colour(" color:#%06X; }\r\n", m_LinkColour);
    head += "a:hover { color: #f0f040; }\r\n.Tx { font-family:Times New Roman; font-size:14; color:#FFFFFF; }"
            "\r\n.Ti,table { font-family:Times New Roman; font-size:14;";
    head += Colour(" color:#%06X; }\r\n", m_TextColour);
    // The index becomes part of the style name: WriteTraceEntry marks its spans with the same C
    // and B numbers, so these names and the table order must match there.
    for (int n = 0; n < TRACE_CLASS_COUNT; ++n)
        head += Formatted(".C%d { font-family:Times New Roman; font-size:14; color:#%06X; }\r\n", n,
                          m_TraceClasses[n].colour);
    for (int n = 0; n < TRACE_TYPE_COUNT; ++n)
        head +=
            Formatted(".B%d { font-family:Courier; font-size:14; color:black; background-color:#%06X; }\r\n",
                      n, m_TraceTypes[n].colour);
    head +=
        "</style><script language=\"JavaScript\">\r\nwindow.moveTo(0,0);\r\n"
        "window.resizeTo(screen.availWidth,screen.availHeight);\r\nif(document.layers) alert(\"Diese Seite "
        "kann "
        "auf Netscape nicht richtig dargestellt werden, weil Netscape viele Bugs hat und Style Sheets nicht "
        "richtig anzeigt.\");\r\n</script></head>\r\n";
    CString body;
    body.Format("<body bgcolor=#%06X text=#%06X>", static_cast<unsigned>(m_BackgroundColour),
                static_cast<unsigned>(m_TextColour));
    head += body;
    head += "\r\n<a name=\"Top\"></a><h1>Dravik Burner ";
    head += versionText;
    head += " Debugfile</h1>\r\n<h2>Debug Type :</h2>\r\n<table cellpadding=0 cellspacing=0>";
    for (int n = 0; n < TRACE_TYPE_COUNT; ++n)
    {
        CString row;
        row.Format("\r\n<tr><td><span class=B%d>&nbsp;%s", n, m_TraceTypes[n].tag);
        head += row;
        head += "&nbsp;</span><span class=Tx>&nbsp;:&nbsp;";
        head += m_TraceTypes[n].longName;
        head += "</span></td><td width=15></td><td>";
        head += MaskText(m_TypeMask, n);
    }
    head += "\r\n</table>\r\n";
    head += "<h2>Trace origin from class :</h2>\r\n<table cellpadding=0 cellspacing=0>";
    for (int n = 0; n < TRACE_CLASS_COUNT; ++n)
    {
        const TraceClassRow& origin = m_TraceClasses[n];
        CString row;
        row.Format("\r\n<tr><td><span class=C%d>%s%s", n, m_IndentStrings[origin.indentLevel], origin.name);
        head += row;
        head += "</span><span class=Tx> : ";
        head += origin.description;
        head += "</span></td><td width=15></td><td>";
        head += MaskText(m_ClassMask, n);
    }
    head += "\r\n</table>\r\n";
    head += "<h2>Operatingsystem : ";
    head += m_OsName;
    head += "</h2>\r\n";
    // The text ends inside the open body, so the entries written after it continue the page.
    return head;
}

// The old file goes first, and the new one is made only where nothing has the name: a link that
// another user puts there in between is never followed, and goes in the next attempt.
bool c_System::CreateDebugFile(const CString& path)
{
    constexpr int ATTEMPTS = 3;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt)
    {
        // The result is not needed: a missing file is fine, and one that cannot be deleted makes
        // the exclusive create below fail with ERROR_FILE_EXISTS.
        DeleteFileA(path);
        if (m_DebugFile.Open(path, CFile::modeCreate | CFile::modeCreateNew | CFile::modeWrite |
                                       CFile::shareDenyNone))
            return true;
        // Only a name that is taken again is worth another attempt; an error such as a missing
        // folder would stay the same.
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

bool c_System::OpenDebugFile(CString path, CString versionText)
{
    CString message;
    {
        std::lock_guard lock(m_TraceMutex);
        // Ends a page that is still open, and leaves m_DebugFileOpen false, so after a failed
        // create Trace returns false instead of writing.
        CloseDebugFile();
        m_DebugFilePath = path;
        if (CreateDebugFile(path))
        {
            const CString head = ComposeDebugHead(versionText);
            m_DebugFile.Write(static_cast<const char*>(head), static_cast<UINT>(head.GetLength()));
            m_DebugFileOpen = true;
            // Zero makes the next time stamp take its own moment as the base, so a new page starts
            // at 00:00:00. The heading anchors start again at 1.
            m_TimeBase.store(0);
            m_HeaderCounter = 0;
            return true;
        }
        m_LastMessageText = CString("Die Debug Datei \"") + path + "\" konnte nicht geöffnet werden !";
        // A copy of its own, since m_LastMessageText may change once the lock is released.
        message = m_LastMessageText;
    }
    // Shown without the trace lock held: the box waits for the user, and the other thread may trace.
    MessageBoxA(nullptr, message, "Fehler", MB_ICONERROR);
    return false;
}

void c_System::CloseDebugFile()
{
    // OpenDebugFile already holds this mutex when it calls here, and Trace below takes it once
    // more, so it has to be a recursive one.
    std::lock_guard lock(m_TraceMutex);
    if (m_DebugFileOpen)
    {
        // Must come before the file is closed and while m_DebugFileOpen is still true, or Trace
        // would drop the heading.
        Trace("End", "LINK", TRACE_HEADER, CLASS_SYSTEM);
        m_DebugFile.Close();
    }
    m_DebugFileOpen = false;
}

void c_System::TraceHexData(const BYTE* data, DWORD length, const char* functionName, int type,
                            int traceClass, DWORD maxShown)
{
    constexpr DWORD TEXT_SIZE = 5000;
    // Longer data is not traced at all, even if maxShown is small. The limit of 1250 bytes keeps
    // the text in the buffer: 3750 characters for the bytes and 312 for 78 line breaks make 4062,
    // which leaves room for the snip mark.
    if (length > TEXT_SIZE / 4)
        return;
    char text[TEXT_SIZE];
    char* end = text;
    for (DWORD i = 0; i < length; ++i)
    {
        // Tested before the line break, so 20 bytes with maxShown 16 give one full row and the
        // mark directly behind it. Data of exactly maxShown bytes gets no mark.
        if (i == maxShown)
        {
            static const char snip[] = ".... &lt;snip&gt;";
            std::memcpy(end, snip, sizeof snip);
            end += sizeof snip - 1;
            break;
        }
        if (i > 0 && i % 16 == 0)
        {
            std::memcpy(end, "<br>", 4);
            end += 4;
        }
        // Writes three characters and a NUL; advancing by three lets the next piece overwrite the
        // NUL.
        std::snprintf(end, 4, "%02X ", data[i]);
        end += 3;
    }
    *end = '\0';
    // Passed as markup, because escaping would show the breaks and the snip entities as plain
    // text.
    WriteTraceEntry(text, functionName, type, traceClass, true);
}

void c_System::DetectOsVersion()
{
    OSVERSIONINFOA info{};
    // GetVersionExA fails unless the size is set beforehand.
    info.dwOSVersionInfoSize = sizeof info;
    GetVersionExA(&info);
    m_IsNT = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    const DWORD major = info.dwMajorVersion;
    const DWORD minor = info.dwMinorVersion;
    // On Windows 9x the high word repeats the version number, so only the low word is the build.
    const DWORD build = info.dwBuildNumber & 0xFFFF;
    if (m_IsNT)
    {
        if (major < 4)
            m_OsName = "Windows NT 3.5";
        else if (major == 4)
            m_OsName = "Windows NT 4";
        else if (major == 5 && minor == 0)
            m_OsName = "Windows 2000";
        else
            m_OsName = "Windows XP";
    }
    else if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && major == 4)
    {
        // Version 4.10 is told apart by its build: 1998 gives FE, 2222 gives SE.
        if (minor == 0 || minor == 80)
            m_OsName = "Windows 95";
        else if (minor < 80)
            m_OsName = build <= 2010 ? "Windows 98 FE" : "Windows 98 SE";
        else
            m_OsName = "Windows ME";
    }
    else
    {
        m_OsName = "Windows 32S";
    }
    // Comes last so that a foreign system's name replaces the Windows name found above; m_IsNT
    // keeps its value.
    char foreignName[200];
    if (GetForeignSystemName(foreignName, sizeof foreignName))
        m_OsName = foreignName;
}
