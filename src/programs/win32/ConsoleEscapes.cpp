// The console's virtual terminal processing, on while the program runs (Windows 10 and later).

#include "programs/ConsoleEscapes.h"

#include <io.h>
#include <windows.h>

ConsoleEscapes::ConsoleEscapes(std::FILE* stream)
{
    const auto console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode))
    {
        m_Available = false;
        return;
    }
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0)
        return;
    if (!SetConsoleMode(console, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
    {
        m_Available = false;
        return;
    }
    m_Console = console;
    m_OldMode = mode;
}

ConsoleEscapes::~ConsoleEscapes()
{
    if (m_Console != nullptr)
        SetConsoleMode(m_Console, m_OldMode);
}
