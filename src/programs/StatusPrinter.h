#pragma once
// The texts of the status line as eprom-burner-cli prints them: one line each for scripts, one
// line that the progress overwrites on a terminal, or only the last text when asked to be quiet.

#include <cstdio>
#include <mutex>
#include <string>

class StatusPrinter
{
public:
    enum class Mode
    {
        Lines,   // every text on a line of its own
        OneLine, // progress texts overwrite each other; only an action's last text stays
        Quiet    // only the run's last text
    };

    // How a progress text is taken off its line before the next.
    enum class LineErase
    {
        Escape, // back to the line's start and erase to its end (ESC [K)
        Spaces  // back to the line's start, blanks over the text, and back again: for a console
                // that shows escapes as they are
    };

    StatusPrinter(std::FILE* stream, Mode mode, LineErase erase = LineErase::Escape)
        : m_Stream(stream), m_Mode(mode), m_Erase(erase)
    {
    }

    // Each text the status line shows, from whichever thread shows it.
    void Show(const std::string& text);
    // An action has ended: on a terminal its last text stays on the line.
    void ActionEnded();
    // The run has ended: when quiet, its last text is printed now.
    void RunEnded();

private:
    void ClearLine();

    std::FILE* m_Stream;
    Mode m_Mode;
    LineErase m_Erase;
    std::mutex m_Mutex;
    std::string m_Last;           // not yet printed
    std::size_t m_LineLength = 0; // of the progress text on the line; 0 when the line is empty
};
