/*
 * Keeps a file's text in memory together with an upper-case copy and a table of its lines, and
 * writes the file whole after an edit. Both texts share the same offsets: searches compare in the
 * upper-case copy, while lines are copied out of the original. AssignFile loads the text and
 * builds the copy and the table; ReplaceText puts a new text in place, builds both again and then
 * saves. Line indexes and offsets therefore hold only until the next edit.
 */
#include "support/c_TextBuffer.h"

#include "support/Paths.h"
#include "system/c_System.h"

#include <algorithm>
#include <cstring>

namespace
{
// Room kept behind the text, so that small edits need no new allocation.
constexpr int SLACK = 5000;

bool IsBlank(char c)
{
    // '\r' is missing because it ends a line. '\n' counts as blank, so the second half of a "\r\n"
    // passes as indentation of the line behind it.
    return c == ' ' || c == '\t' || c == '\n';
}

bool IsWordEnd(char c)
{
    // Lets "Width" match "Width=80" and "Width = 80", but not "WidthMax=80".
    return c == ' ' || c == '\t' || c == '\r' || c == '=' || c == '\0';
}

// Only a-z fold, whatever locale the program runs in: the settings file is code page 1252, and a
// Latin-1 locale would fold its umlauts as well.
char UpperCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
} // namespace

bool c_TextBuffer::AssignFile(CString path, int traceClass, CString headerComment)
{
    // The old assignment is dropped before anything can fail, so that after a failed load
    // ReplaceText cannot write to the previous file.
    m_TraceClass = traceClass;
    m_Assigned = false;
    m_FileName = "";
    if (!g_System.FileExists(path))
        g_System.WriteTextFile(path, "; " + GetFileNamePart(path) + "\r\n\r\n" + headerComment);
    // A file that cannot be loaded is never rewritten either.
    if (!LoadFile(path))
    {
        m_WriteError = ::GetLastError();
        return false;
    }
    RegisterAllLines();
    FillUpperText();
    m_FileName = path;
    m_Assigned = true;
    return true;
}

bool c_TextBuffer::LoadFile(CString path)
{
    const DWORD size = g_System.GetFileSize(path);
    if (size == INVALID_FILE_SIZE)
        return false;
    HANDLE handle = g_System.OpenFile(path, true);
    if (handle == nullptr)
        return false;
    // Offsets are ints: a file that leaves no room for them is not taken.
    if (size > static_cast<DWORD>(0x7FFFFFFF - SLACK))
    {
        g_System.CloseFile(&handle);
        return false;
    }
    // The largest size let through is 2147478647, which with SLACK gives 2147483647, the highest
    // int.
    m_Capacity = static_cast<int>(size) + SLACK;
    m_Text = std::make_unique<char[]>(static_cast<size_t>(m_Capacity));
    m_UpperText = std::make_unique<char[]>(static_cast<size_t>(m_Capacity));
    DWORD count = size;
    g_System.ReadFile(handle, m_Text.get(), &count);
    m_Text[count] = '\0';
    // Only the bytes read are searched, not the NUL just added. The string functions see the text
    // only up to its first NUL, so ReplaceText must know of one inside the file before it saves.
    m_HoldsNul = std::memchr(m_Text.get(), '\0', count) != nullptr;
    g_System.CloseFile(&handle);
    // A short read fails the load, and AssignFile then leaves the buffer unassigned.
    return count == size;
}

// Goes through the text twice: first to count the '\r' and size the table, then to fill it.
// "[A]\r\n  x=1 \r\n" gives three lines: 0 to 3, 7 to 10, and an empty one at 13 that is skipped.
// Each end is the offset behind the last character that is not blank.
void c_TextBuffer::RegisterAllLines()
{
    const char* text = m_Text.get();
    unsigned rows = 1;
    for (const char* p = text; *p != '\0'; ++p)
        rows += *p == '\r' ? 1 : 0;
    // Both passes must count lines alike, or row would run past the table.
    m_Lines.assign(rows, LineEntry{});

    unsigned row = 0;
    bool atStart = true;
    bool comment = false;
    for (int i = 0;; ++i)
    {
        const char c = text[i];
        LineEntry& entry = m_Lines[row];
        if (atStart)
        {
            // Moves along with the indentation until the first character that is not blank; a ";"
            // makes the line a comment only there.
            entry.start = entry.end = i;
            if (c == ';')
                comment = true;
        }
        if (c == '\r' || c == '\0')
        {
            // atStart still being true means that nothing but blanks was found.
            entry.skip = comment || atStart;
            ++row;
            if (c == '\0')
                break;
            atStart = true;
            comment = false;
        }
        else if (!IsBlank(c))
        {
            entry.end = i + 1;
            atStart = false;
        }
    }
    m_LineCount = row;
    FormatInto(m_Message, sizeof m_Message, "%d Zeilen eingelesen", static_cast<int>(m_LineCount));
    g_System.Trace(m_Message, "RegisterAllLines", TRACE_OUTPUT, m_TraceClass);
}

void c_TextBuffer::FillUpperText()
{
    const char* text = m_Text.get();
    char* upper = m_UpperText.get();
    size_t i = 0;
    // The closing NUL is copied too; WordMatchesAt needs it to stop.
    do
        upper[i] = UpperCase(text[i]);
    while (text[i++] != '\0');
}

int c_TextBuffer::TextLength() const
{
    return static_cast<int>(std::strlen(m_Text.get()));
}

unsigned c_TextBuffer::LimitLine(unsigned line) const
{
    // Turns LAST_LINE into the last index. With no lines there is none, and subtracting 1 from 0
    // would wrap round.
    return line < m_LineCount || m_LineCount == 0 ? line : m_LineCount - 1;
}

// line works as a cursor: it moves over skipped lines and, after a success, stands behind the line
// returned, ready for the next call. At a line that is too long it stays, so calling again fails
// again. lastLine itself is still included.
bool c_TextBuffer::GetNextLine(unsigned* line, unsigned lastLine, char* destination, unsigned size)
{
    for (;; ++*line)
    {
        const unsigned i = *line;
        if (i > lastLine || i >= m_LineCount)
            return false;
        const LineEntry& entry = m_Lines[i];
        if (entry.skip)
            continue;
        const auto length = static_cast<unsigned>(entry.end - entry.start);
        // An equal length is refused as well, since the NUL needs one more byte.
        if (length >= size)
        {
            FormatInto(m_Message, sizeof m_Message,
                       "Textdatei \"%s\" : Zeile %d zu lang für den übergebenen Puffer",
                       static_cast<const char*>(m_FileName), static_cast<int>(i));
            g_System.Trace(m_Message, "GetNextLine", TRACE_PROGRAMMERS_ERROR, m_TraceClass);
            return false;
        }
        std::memcpy(destination, m_Text.get() + entry.start, length);
        destination[length] = '\0';
        ++*line;
        return true;
    }
}

bool c_TextBuffer::WordMatchesAt(const char* upperWord, int wordLength, int offset) const
{
    const char* upper = m_UpperText.get() + offset;
    // The comparison stops at the text's NUL, which no word contains.
    return std::strncmp(upper, upperWord, static_cast<size_t>(wordLength)) == 0 &&
           IsWordEnd(upper[wordLength]);
}

bool c_TextBuffer::FindFirstWord(const char* word, unsigned firstLine, unsigned lastLine, unsigned* found)
{
    *found = 0;
    const size_t wordLength = word != nullptr ? std::strlen(word) : 0;
    if (wordLength == 0 || wordLength >= MAX_WORD_LENGTH)
    {
        g_System.Trace("Illegal s8_FirstWord !", "FindFirstWord", TRACE_PROGRAMMERS_ERROR, m_TraceClass);
        return false;
    }
    char upperWord[MAX_WORD_LENGTH];
    // Copies the word's NUL along with it.
    for (size_t i = 0; i <= wordLength; ++i)
        upperWord[i] = UpperCase(word[i]);

    if (m_LineCount == 0)
        return false;
    // Without this limit, LAST_LINE would lead the loop past the table. A firstLine behind the
    // last line is allowed and finds nothing.
    lastLine = LimitLine(lastLine);
    for (unsigned line = firstLine; line <= lastLine; ++line)
    {
        if (!m_Lines[line].skip &&
            WordMatchesAt(upperWord, static_cast<int>(wordLength), m_Lines[line].start))
        {
            *found = line;
            return true;
        }
    }
    return false;
}

// The range begins behind the start line and, when no end word is found, reaches to the last line.
// If the start word is on the last of 5 lines, the range is 5 to 4, which FindFirstWord takes as
// empty.
bool c_TextBuffer::FindBlock(const char* startWord, const char* endWord, unsigned* firstLine,
                             unsigned* lastLine)
{
    *firstLine = 0;
    *lastLine = 0;
    unsigned start = 0;
    if (!FindFirstWord(startWord, 0, LAST_LINE, &start))
        return false;
    unsigned end = 0;
    const bool ended = FindFirstWord(endWord, start, LAST_LINE, &end);
    *firstLine = start + 1;
    // An end on the start line itself leaves the range empty.
    *lastLine = ended ? (end > 0 ? end - 1 : 0) : m_LineCount - 1;
    return true;
}

void c_TextBuffer::GetLineBounds(unsigned line, int* start, int* end) const
{
    const LineEntry none;
    const LineEntry& entry = m_LineCount == 0 ? none : m_Lines[LimitLine(line)];
    *start = entry.start;
    *end = entry.end;
}

bool c_TextBuffer::ReplaceText(unsigned position, unsigned removeLength, const char* insert)
{
    g_System.Trace(insert, "ReplaceText", TRACE_OUTPUT, m_TraceClass);
    const size_t insertLength = std::strlen(insert);
    // An edit that changes nothing succeeds even without an assigned file, and nothing is written.
    if (insertLength == 0 && removeLength == 0)
        return true;
    if (!m_Assigned)
        return false;

    // An edit is kept inside the text.
    const auto oldLength = static_cast<size_t>(TextLength());
    // The position is limited first, so that the subtraction in the next step cannot wrap. With a
    // text of 10, position 8 and 5 to remove, 2 are removed.
    position = static_cast<unsigned>(std::min<size_t>(position, oldLength));
    removeLength = static_cast<unsigned>(std::min<size_t>(removeLength, oldLength - position));
    const size_t newLength = oldLength + insertLength - removeLength;

    auto text = std::make_unique<char[]>(newLength + SLACK);
    std::memcpy(text.get(), m_Text.get(), position);
    std::memcpy(text.get() + position, insert, insertLength);
    // The + 1 takes the closing NUL along. Replacing the "1" in "a=1\r\nb" by "20" copies 2 bytes,
    // then 2, then the last 4: "\r\nb" and the NUL.
    std::memcpy(text.get() + position + insertLength, m_Text.get() + position + removeLength,
                oldLength - position - removeLength + 1);
    m_Text = std::move(text);

    // m_Capacity is the size of the upper-case copy here, as m_Text has just been allocated to
    // fit. An equal length is already too much because of the NUL. The old copy need not be kept,
    // as it is filled afresh below.
    if (newLength >= static_cast<size_t>(m_Capacity))
    {
        m_Capacity = static_cast<int>(newLength) + SLACK;
        m_UpperText = std::make_unique<char[]>(static_cast<size_t>(m_Capacity));
        FormatInto(m_Message, sizeof m_Message, "Resizing Buffer to %d Bytes", m_Capacity);
        g_System.Trace(m_Message, "ReplaceText", TRACE_OUTPUT, m_TraceClass);
    }
    FillUpperText();
    RegisterAllLines();
    // The edit is already in memory at this point; false from here on means that the file does not
    // have it.
    if (m_HoldsNul)
    {
        FormatInto(m_Message, sizeof m_Message,
                   "Textdatei \"%s\" : enthält ein NUL-Byte und wird nicht überschrieben, damit nichts "
                   "dahinter verloren geht",
                   static_cast<const char*>(m_FileName));
        g_System.Trace(m_Message, "ReplaceText", TRACE_INI_ERROR, m_TraceClass);
        m_WriteError = ERROR_INVALID_DATA;
        return false;
    }
    const bool written = g_System.WriteTextFile(m_FileName, m_Text.get());
    // The error is fetched before any other call can replace it.
    m_WriteError = written ? ERROR_SUCCESS : ::GetLastError();
    return written;
}
