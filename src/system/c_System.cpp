/*
 * Builds the tables that trace entries take their names, tags, colours and indents from, and
 * starts and stops the scheduler thread around them. The constructor fills the tables before the
 * thread starts, and the destructor stops the thread before it closes the debug file. The two text
 * helpers cut at the end of the buffer, so long names are shortened.
 */
#include "system/c_System.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void FormatInto(char* buffer, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    if (written < 0 && size > 0)
        buffer[0] = '\0';
}

void AppendInto(char* buffer, size_t size, const char* text)
{
    const size_t used = strnlen(buffer, size);
    // Also covers a buffer without a NUL, where used equals size and the subtraction below would
    // wrap around. With size 100 and 95 used, room is 4 and the NUL lands at index 99.
    if (used + 1 >= size)
        return;
    const size_t room = size - used - 1;
    const size_t length = strnlen(text, room);
    std::memcpy(buffer + used, text, length);
    buffer[used + length] = '\0';
}

c_System::c_System()
{
    SetTraceClass(CLASS_GUI, "c_Gui", 0, 0x00FF00, "GUI");
    SetTraceClass(CLASS_PARSER, "c_Parser", 1, 0xFFA500, "Echo Parser");
    SetTraceClass(CLASS_PORT, "c_Port", 2, 0xFF69B4, "COM Port");
    SetTraceClass(CLASS_INI, "c_Ini", 3, 0xD3D3D3, "Ini file access");
    SetTraceClass(CLASS_SYSTEM, "c_System", 3, 0xFF0000, "System");
    SetTraceClass(CLASS_CALLBACK, "c_Callback", 4, 0x99AA99, "C++ Callback");

    DetectOsVersion();
    EnumComPorts();

    // Each tag is six characters wide on the page, counting every &nbsp; as one: "Ini &nbsp; " is
    // 3 + 1 + 1 + 1.
    SetTraceType(TRACE_API_ERROR, "API error", "System", 0xFF0000);
    SetTraceType(TRACE_BURNER_ERROR, "Burner error", "Burner", 0xFF7730);
    SetTraceType(TRACE_INI_ERROR, "Ini error", "Ini &nbsp; ", 0xFFE700);
    SetTraceType(TRACE_PROGRAMMERS_ERROR, "Programmers error", "Appl &nbsp;", 0xCCFF00);
    SetTraceType(TRACE_WARNING, "Warning", "Warn &nbsp;", 0xFF69B4);
    SetTraceType(TRACE_INFORMATION, "Information", "Info &nbsp;", 0x00CFFF);
    SetTraceType(TRACE_OUTPUT, "Trace output", "Trace ", 0x00FA9A);
    SetTraceType(TRACE_COMMAND, "Commands to Burner", "Comand", 0x80A0B0);
    SetTraceType(TRACE_ANSWER, "Burner answer", "Answer", 0x00BFC0);
    SetTraceType(TRACE_HEADER, "Header", "Header", m_TextColour);
    SetTraceType(TRACE_RESULT, "Final result", "Result", 0x9777FF);

    // Level n gets n copies of seven characters, so level 5 needs 35 of its 100. Appending relies
    // on the strings starting out zeroed.
    for (int level = 0; level < TRACE_CLASS_COUNT; ++level)
    {
        for (int group = 0; group < level; ++group)
            AppendInto(m_IndentStrings[level], INDENT_SLOT_SIZE, "&nbsp; ");
    }

    // Comes last so that the thread finds the tables complete.
    StartScheduler();
}

c_System::~c_System()
{
    // A callback on the scheduler thread may still trace, so the thread ends while the file is
    // open.
    StopScheduler();
    CloseDebugFile();
}

void c_System::SetTraceType(int index, const char* longName, const char* tag, DWORD colour)
{
    TraceTypeRow& row = m_TraceTypes[index];
    FormatInto(row.tag, sizeof row.tag, "%s", tag);
    row.colour = colour;
    row.longName = longName;
}

bool c_System::SetTraceClass(int index, CString name, int indentLevel, DWORD colour, CString description)
{
    if (index < 0 || index >= TRACE_CLASS_COUNT)
        return false;
    TraceClassRow& row = m_TraceClasses[index];
    row.colour = colour;
    row.description = description;
    FormatInto(row.name, sizeof row.name, "%s", static_cast<const char*>(name));
    // A bad level falls back to 0 and the call still succeeds; only a bad index is refused.
    row.indentLevel = (indentLevel >= 0 && indentLevel < TRACE_CLASS_COUNT) ? indentLevel : 0;
    return true;
}

CString c_System::GetTraceClassName(int traceClass)
{
    if (traceClass < 0 || traceClass >= TRACE_CLASS_COUNT)
        return CString();
    return CString(m_TraceClasses[traceClass].name);
}

void c_System::SetMainWindow(HWND window)
{
    m_hMainWindow.store(window, std::memory_order_release);
}
