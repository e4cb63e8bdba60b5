#pragma once
// One whole text file in memory, with a table of its lines; every change is written back at once.

#include "framework/CString.h"
#include "platform/Win32Types.h"

#include <memory>
#include <vector>

class c_TextBuffer
{
public:
    static constexpr unsigned LAST_LINE = 0xFFFFFFFF;
    static constexpr int MESSAGE_SIZE = 1000;
    static constexpr int MAX_WORD_LENGTH = 1000;

    c_TextBuffer() = default;
    virtual ~c_TextBuffer() = default;
    c_TextBuffer(const c_TextBuffer&) = delete;
    c_TextBuffer& operator=(const c_TextBuffer&) = delete;

    // Loads the file; a missing file is first created with "; " + its name, a blank line and
    // headerComment. False (not assigned) when it cannot be loaded whole.
    bool AssignFile(CString path, int traceClass, CString headerComment);
    bool IsAssigned() const { return m_Assigned; }

    // Copies the next line from *line to lastLine that is neither blank nor a comment, without its
    // leading and trailing blanks, and advances *line behind it. False at the end of the range, and
    // when the line does not fit destination (then *line stays on it).
    bool GetNextLine(unsigned* line, unsigned lastLine, char* destination, unsigned size);
    // The first line in the range whose whole first word is word, ignoring ASCII case.
    bool FindFirstWord(const char* word, unsigned firstLine, unsigned lastLine, unsigned* found);
    // The lines behind the first line starting with startWord, up to the line in front of the next
    // line starting with endWord, or to the last line.
    bool FindBlock(const char* startWord, const char* endWord, unsigned* firstLine, unsigned* lastLine);
    // Offsets of a line's first non-blank character and just behind its last; a line beyond the last
    // means the last.
    void GetLineBounds(unsigned line, int* start, int* end) const;
    // Replaces removeLength bytes at position by insert and rewrites the file; the result of the write.
    // A file that holds a NUL byte is never rewritten: the text ends at the NUL, and a rewrite would
    // lose what follows it.
    bool ReplaceText(unsigned position, unsigned removeLength, const char* insert);
    // Why the last rewrite (or the load) failed, a Windows error number; ERROR_SUCCESS once a
    // rewrite has succeeded.
    DWORD GetWriteError() const { return m_WriteError; }

protected:
    unsigned LineCount() const { return m_LineCount; }
    int TextLength() const;
    int TraceClass() const { return m_TraceClass; }

private:
    struct LineEntry
    {
        int start = 0;
        int end = 0;
        bool skip = true;
    };

    bool LoadFile(CString path);
    void RegisterAllLines();
    void FillUpperText();
    unsigned LimitLine(unsigned line) const;
    bool WordMatchesAt(const char* upperWord, int wordLength, int offset) const;

    int m_TraceClass = 3;
    std::unique_ptr<char[]> m_Text;
    std::unique_ptr<char[]> m_UpperText;
    int m_Capacity = 0;
    unsigned m_LineCount = 0;
    std::vector<LineEntry> m_Lines;
    CString m_FileName;
    bool m_Assigned = false;
    bool m_HoldsNul = false; // the file's bytes go on behind the text's NUL
    DWORD m_WriteError = ERROR_SUCCESS;
    char m_Message[MESSAGE_SIZE] = {};
};
