/*
 * Reads and changes "key=value" lines in the text that c_TextBuffer keeps in memory. AssignIniFile
 * has to succeed first; until then reads and writes are traced and refused. Lookups turn a section
 * and a key into a line index, from which reading copies the line and writing works out an offset
 * for ReplaceText. Each change that goes through rebuilds the line table, so a line index or
 * offset must not be kept across a write.
 */
#include "support/c_Ini.h"

#include "system/c_System.h"

#include <cstring>

bool c_Ini::AssignIniFile(CString path, CString headerComment)
{
    g_System.Trace(path, "AssignIniFile", TRACE_OUTPUT, m_TraceClass);
    return AssignFile(path, m_TraceClass, headerComment);
}

// Returns true for the refusal, so that callers leave at once with their own false.
bool c_Ini::RefusedUnassigned(const char* functionName)
{
    if (IsAssigned())
        return false;
    g_System.Trace("Der c_Ini Instanz wurde mit AssignIniFile() noch keine gültige Ini Datei zugewiesen.",
                   functionName, TRACE_PROGRAMMERS_ERROR, m_TraceClass);
    return true;
}

bool c_Ini::CheckSection(CString section, unsigned* headerLine)
{
    if (RefusedUnassigned("CheckSection"))
        return false;
    unsigned found = 0;
    // The brackets belong to the word searched for, so the section "A" matches a line starting
    // with "[A]" but not one starting with "[AB]".
    if (!FindFirstWord("[" + section + "]", 0, LAST_LINE, &found))
        return false;
    if (headerLine != nullptr)
        *headerLine = found;
    return true;
}

bool c_Ini::FindKey(CString section, CString key, unsigned* line)
{
    *line = 0;
    unsigned first = 0;
    unsigned last = 0;
    if (!FindBlock("[" + section + "]", "[", &first, &last))
        return false;
    return FindFirstWord(key, first, last, line);
}

bool c_Ini::ReadIniData(CString section, CString key, CString* value)
{
    *value = "";
    if (RefusedUnassigned("ReadIniData"))
        return false;
    unsigned line = 0;
    if (!FindKey(section, key, &line))
        return false;
    // A key line too long for the buffer is refused by GetNextLine and reads as missing.
    unsigned next = line;
    // GetNextLine moves its first argument on, so it gets a copy; line as the last line keeps it
    // from going on to another one.
    if (!GetNextLine(&next, line, m_LineBuffer, sizeof m_LineBuffer))
        return false;
    // The key stands at the very start of the copied line, so the search can begin behind it. For
    // "Width = 80" it begins at 5 and finds the "=" at 6; the blank behind that is skipped and the
    // value is "80". Blanks at the line's end were already left out by GetNextLine.
    const char* equals = std::strchr(m_LineBuffer + key.GetLength(), '=');
    if (equals == nullptr)
        return false;
    const char* rest = equals + 1;
    rest += std::strspn(rest, " \t");
    *value = rest;
    return true;
}

namespace
{
bool HasLineEnd(const CString& text)
{
    return text.Find('\r') >= 0 || text.Find('\n') >= 0;
}
} // namespace

bool c_Ini::CanHold(CString section, CString key, CString valueText)
{
    // What goes in must fit the line buffer, be found again as it was written, and stay on its line.
    const int composedLength = section.GetLength() + key.GetLength() + valueText.GetLength() + 10;
    // FindFirstWord refuses words of MAX_WORD_LENGTH or more; the 2 are the brackets that the
    // section gets for its search.
    const bool fits = composedLength < LINE_BUFFER_SIZE && key.GetLength() < MAX_WORD_LENGTH &&
                      section.GetLength() + 2 < MAX_WORD_LENGTH;
    // FindFirstWord refuses an empty word too. With a "=" in the key, the line "a=b=1" written for
    // the key "a=b" would also be found as the key "a".
    const bool findable = !key.IsEmpty() && key.Find('=') < 0;
    const bool oneLine = !HasLineEnd(section) && !HasLineEnd(key) && !HasLineEnd(valueText);
    return fits && findable && oneLine;
}

bool c_Ini::EntryFits(CString section, CString key, CString valueText)
{
    if (CanHold(section, key, valueText))
        return true;
    char message[MESSAGE_SIZE];
    FormatInto(message, sizeof message, "Der Eintrag \"%s\" in Sektion \"%s\" kann nicht geschrieben werden",
               static_cast<const char*>(key), static_cast<const char*>(section));
    g_System.Trace(message, "WriteIniData", TRACE_PROGRAMMERS_ERROR, m_TraceClass);
    return false;
}

bool c_Ini::IsLastLine(unsigned line) const
{
    // Adding to line, not subtracting from the count, gives the right answer for a count of 0 as
    // well.
    return line + 1 >= LineCount();
}

unsigned c_Ini::InsertOffsetBehindHeader(unsigned headerLine) const
{
    // A header that is the last line has no line behind it: the key goes behind the end of the text.
    if (IsLastLine(headerLine))
        return static_cast<unsigned>(TextLength());
    int start = 0;
    int end = 0;
    // The start of the next line lies behind the line end and any indentation. In "[A]\r\nx=1" it
    // is 5, so that "k=2\r\n" inserted there comes between the header and "x=1".
    GetLineBounds(headerLine + 1, &start, &end);
    return static_cast<unsigned>(start);
}

bool c_Ini::WriteIniData(CString section, CString key, CString valueText)
{
    if (RefusedUnassigned("WriteIniData"))
        return false;
    if (!EntryFits(section, key, valueText))
        return false;

    unsigned line = 0;
    unsigned header = 0;
    int start = 0;
    int end = 0;
    if (FindKey(section, key, &line))
    {
        // The bounds leave out the indentation, trailing blanks and the line end, so these stay in
        // the file and the new text brings no line end of its own.
        GetLineBounds(line, &start, &end);
        FormatInto(m_LineBuffer, sizeof m_LineBuffer, "%s=%s", static_cast<const char*>(key),
                   static_cast<const char*>(valueText));
        return ReplaceText(static_cast<unsigned>(start), static_cast<unsigned>(end - start), m_LineBuffer);
    }
    if (CheckSection(section, &header))
    {
        // Behind a header that ends the text, the entry must first bring the line end that the
        // header lacks: "[A]" becomes "[A]\r\nk=2\r\n".
        FormatInto(m_LineBuffer, sizeof m_LineBuffer, "%s%s=%s\r\n", IsLastLine(header) ? "\r\n" : "",
                   static_cast<const char*>(key), static_cast<const char*>(valueText));
        return ReplaceText(InsertOffsetBehindHeader(header), 0, m_LineBuffer);
    }
    // LAST_LINE is limited to the last line there is. The new section starts with two line ends,
    // so that its header gets a line of its own even when the text does not end in a line end.
    GetLineBounds(LAST_LINE, &start, &end);
    FormatInto(m_LineBuffer, sizeof m_LineBuffer, "\r\n\r\n[%s]\r\n%s=%s\r\n",
               static_cast<const char*>(section), static_cast<const char*>(key),
               static_cast<const char*>(valueText));
    return ReplaceText(static_cast<unsigned>(end), 0, m_LineBuffer);
}
