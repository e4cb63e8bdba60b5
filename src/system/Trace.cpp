#include "system/c_System.h"

#include <cstring>
#include <string>

namespace
{
bool ValidEntry(int type, int traceClass)
{
    return type >= 0 && type < TRACE_TYPE_COUNT && traceClass >= 0 && traceClass < TRACE_CLASS_COUNT;
}

// The one entity that the program's own texts use, for the page's fixed blanks.
constexpr char KEPT_ENTITY[] = "&nbsp;";
constexpr size_t KEPT_ENTITY_LENGTH = sizeof KEPT_ENTITY - 1;

bool IsKeptEntity(const char* text)
{
    return std::strncmp(text, KEPT_ENTITY, KEPT_ENTITY_LENGTH) == 0;
}

// The length of the well-formed UTF-8 character at text (1 to 4 bytes), or 0 where its bytes are
// none: a stray continuation byte, a character cut short (by the text's NUL too), an overlong form,
// a surrogate, a code point beyond U+10FFFF.
size_t Utf8CharacterLength(const char* text)
{
    const auto byteAt = [text](size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byteAt(0);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        secondLow = lead == 0xE0 ? 0xA0 : 0x80;
        secondHigh = lead == 0xED ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        secondLow = lead == 0xF0 ? 0x90 : 0x80;
        secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
    }
    else
        return 0;
    if (byteAt(1) < secondLow || byteAt(1) > secondHigh)
        return 0;
    // Each check stops at the first byte that does not continue, so none reads past the NUL.
    for (size_t index = 2; index < length; ++index)
    {
        if (byteAt(index) < 0x80 || byteAt(index) > 0xBF)
            return 0;
    }
    return length;
}

// A text from outside (a path, a port name, a setting, an error text) shows on the page as it is,
// cannot open markup of its own, and is UTF-8 as the page declares: a byte that is no part of a
// UTF-8 character (a file name in another encoding) shows as U+FFFD. The program's own texts hold
// no "<" or ">", no "&" but that of their fixed blanks and only UTF-8, so they stay byte for byte.
bool NeedsEscaping(const char* text)
{
    while (*text != '\0')
    {
        if (*text == '<' || *text == '>' || (*text == '&' && !IsKeptEntity(text)))
            return true;
        const size_t length = Utf8CharacterLength(text);
        if (length == 0)
            return true;
        text += length;
    }
    return false;
}

std::string EscapedForPage(const char* text)
{
    constexpr const char* REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";
    std::string escaped;
    while (*text != '\0')
    {
        const size_t length = Utf8CharacterLength(text);
        if (*text == '<')
            escaped += "&lt;";
        else if (*text == '>')
            escaped += "&gt;";
        else if (*text == '&' && !IsKeptEntity(text))
            escaped += "&amp;";
        else if (length == 0)
            escaped += REPLACEMENT_CHARACTER;
        else
        {
            escaped.append(text, length);
            text += length;
            continue;
        }
        ++text;
    }
    return escaped;
}

const char* ExplanationFor(DWORD code, char* systemText, DWORD size)
{
    switch (code)
    {
    case ERROR_SUCCESS:
        return "Kein Fehlercode von GetLastError()";
    case ERROR_FILE_NOT_FOUND:
        return "Der Port / die Datei existiert nicht.";
    case ERROR_PRIVILEGE_NOT_HELD:
        return "Du hast nicht genügend Rechte.";
    default:
        if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, systemText, size, nullptr) == 0)
            return "Für diesen Fehler hat Windows keine Erklärung.";
        return systemText;
    }
}
} // namespace

void FormatTimeStamp(DWORD t, char* out)
{
    const DWORD digits[] = {(t / 36000000) % 10, (t / 3600000) % 10, (t / 600000) % 6,
                            (t / 60000) % 10,    (t / 10000) % 6,    (t / 1000) % 10,
                            (t / 100) % 10,      (t / 10) % 10,      t % 10};
    const char pattern[] = "00:00:00 '000";
    int next = 0;
    for (int i = 0; i < 13; ++i)
        out[i] = pattern[i] == '0' ? static_cast<char>('0' + digits[next++]) : pattern[i];
    out[13] = '\0';
}

DWORD c_System::GetElapsedTime()
{
    const DWORD now = GetTickCount();
    DWORD base = 0;
    // The first reading after a reset becomes the base; a concurrent caller keeps the winner's.
    if (m_TimeBase.compare_exchange_strong(base, now))
        base = now;
    return now - base;
}

void c_System::GetTimeStamp(char* out)
{
    FormatTimeStamp(GetElapsedTime(), out);
}

bool c_System::Trace(const char* text, const char* functionName, int type, int traceClass)
{
    return WriteTraceEntry(text, functionName, type, traceClass, false);
}

bool c_System::WriteTraceEntry(const char* text, const char* functionName, int type, int traceClass,
                               bool isMarkup)
{
    if (!ValidEntry(type, traceClass))
        return false;
    if ((m_TypeMask & (1u << type)) == 0)
        return true;
    if (type == TRACE_OUTPUT && (m_ClassMask & (1u << traceClass)) == 0)
        return true;
    text = text != nullptr ? text : "";
    functionName = functionName != nullptr ? functionName : "";
    std::string escaped;
    // Headings are the page's own structure, composed by the program.
    if (!isMarkup && type != TRACE_HEADER && NeedsEscaping(text))
    {
        escaped = EscapedForPage(text);
        text = escaped.c_str();
    }

    std::lock_guard lock(m_TraceMutex);
    if (!m_DebugFileOpen)
        return false;

    char* line = m_LineBuffer;
    const size_t size = sizeof m_LineBuffer;
    const char* closing;
    if (type == TRACE_HEADER)
    {
        line[0] = '\0';
        if (std::strcmp(functionName, "LINK") == 0)
            FormatInto(line, size, "<br>\r\n<a name=\"%d\"></a>", static_cast<int>(++m_HeaderCounter));
        AppendInto(line, size, "<h2>");
        closing = "</h2>\r\n";
    }
    else
    {
        const TraceTypeRow& kind = m_TraceTypes[type];
        const TraceClassRow& origin = m_TraceClasses[traceClass];
        char stamp[14];
        GetTimeStamp(stamp);
        FormatInto(line, size,
                   "<span class=B%d>&nbsp;%s&nbsp;</span><span class=Ti> &nbsp;%s </span><span class=C%d> ",
                   type, kind.tag, stamp, traceClass);
        AppendInto(line, size, m_IndentStrings[origin.indentLevel]);
        AppendInto(line, size, origin.name);
        AppendInto(line, size, "::");
        // Room is kept for the arrow and the closing part, whatever the function name.
        char name[200];
        FormatInto(name, sizeof name, "%s", functionName);
        AppendInto(line, size, name);
        if (text[0] != '\0')
            AppendInto(line, size, " &rarr; ");
        closing = "</span><br>\r\n";
    }

    if (std::strlen(text) > LONG_TEXT_LIMIT)
    {
        m_DebugFile.Write(line, static_cast<UINT>(std::strlen(line)));
        m_DebugFile.Write(text, static_cast<UINT>(std::strlen(text)));
        m_DebugFile.Write(closing, static_cast<UINT>(std::strlen(closing)));
    }
    else
    {
        AppendInto(line, size, text);
        AppendInto(line, size, closing);
        m_DebugFile.Write(line, static_cast<UINT>(std::strlen(line)));
    }
    return true;
}

bool c_System::TraceApiError(const char* text, const char* functionName, int traceClass, DWORD errorCode)
{
    if (errorCode == 0)
        errorCode = GetLastError();
    std::lock_guard lock(m_TraceMutex);
    // The text is often composed in the message buffer itself.
    const std::string caption = text != nullptr ? text : "";
    char systemText[500];
    FormatInto(m_MessageBuffer, sizeof m_MessageBuffer, "%s Fehler Nr. %d :  ", caption.c_str(),
               static_cast<int>(errorCode));
    AppendInto(m_MessageBuffer, sizeof m_MessageBuffer,
               ExplanationFor(errorCode, systemText, sizeof systemText));
    return Trace(m_MessageBuffer, functionName, TRACE_API_ERROR, traceClass);
}
