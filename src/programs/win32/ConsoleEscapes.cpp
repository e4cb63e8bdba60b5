// The console's virtual terminal processing, on while the program runs (Windows 10 and later).

#include "programs/ConsoleEscapes.h"

#include <io.h>
#include <windows.h>

namespace
{
// Whether the console takes the escape now. Written where the cursor stands, the erase moves the
// cursor only where the console shows it as text (an old console; Wine's takes the mode and shows
// the escape all the same): then the cells it took are blanked and the cursor goes back.
bool ErasesByEscape(HANDLE console)
{
    constexpr char ERASE[] = "\033[K";
    CONSOLE_SCREEN_BUFFER_INFO before = {};
    DWORD written = 0;
    if (!GetConsoleScreenBufferInfo(console, &before) ||
        !WriteConsoleA(console, ERASE, sizeof ERASE - 1, &written, nullptr))
        return false;
    CONSOLE_SCREEN_BUFFER_INFO after = {};
    GetConsoleScreenBufferInfo(console, &after);
    const COORD cursor = before.dwCursorPosition;
    if (after.dwCursorPosition.X == cursor.X && after.dwCursorPosition.Y == cursor.Y)
        return true;
    DWORD blanked = 0;
    FillConsoleOutputCharacterA(console, ' ', written, cursor, &blanked);
    SetConsoleCursorPosition(console, cursor);
    return false;
}
} // namespace

ConsoleEscapes::ConsoleEscapes(std::FILE* stream)
{
    const auto console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode))
    {
        m_Available = false;
        return;
    }
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0)
    {
        if (!SetConsoleMode(console, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
        {
            m_Available = false;
            return;
        }
        m_Console = console;
        m_OldMode = mode;
    }
    m_Available = ErasesByEscape(console);
}

ConsoleEscapes::~ConsoleEscapes()
{
    if (m_Console != nullptr)
        SetConsoleMode(m_Console, m_OldMode);
}
