#pragma once
// Layer support/: file access, text buffer, ini file, settings variables, path and text functions.
// Uses system/, the platform's and the framework's public headers and the C++ standard library.
//
// Values in sections of an ini-style settings file, kept in memory and written back on every change.

#include "support/c_TextBuffer.h"

class c_Ini : public c_TextBuffer
{
public:
    static constexpr int LINE_BUFFER_SIZE = 2000;

    c_Ini() = default;

    // Loads the file, creating a missing one with headerComment behind its name line.
    bool AssignIniFile(CString path, CString headerComment);
    // True when a header "[section]" exists; headerLine (may be null) gets its line index.
    bool CheckSection(CString section, unsigned* headerLine);
    // The value behind the first "=" of the key's line, blanks trimmed; false (value "") when the
    // section, the key or the "=" is missing.
    bool ReadIniData(CString section, CString key, CString* value);
    // Replaces the key's line, or adds it as the section's first line, or appends the section;
    // true when the file was rewritten completely.
    bool WriteIniData(CString section, CString key, CString valueText);
    // True when WriteIniData would take the entry: it fits a line and stays on it.
    static bool CanHold(CString section, CString key, CString valueText);

private:
    bool FindKey(CString section, CString key, unsigned* line);
    bool RefusedUnassigned(const char* functionName);
    bool EntryFits(CString section, CString key, CString valueText);
    bool IsLastLine(unsigned line) const;
    unsigned InsertOffsetBehindHeader(unsigned headerLine) const;

    int m_TraceClass = 3;
    char m_LineBuffer[LINE_BUFFER_SIZE] = {};
};

extern c_Ini g_Ini;
