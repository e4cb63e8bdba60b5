#pragma once
// The texts of the status line as eprom-burner-cli prints them: one line each for scripts, one
// line that the progress overwrites on a terminal, or only the last text when asked to be quiet.

#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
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

    // onWriteFailure runs once, on the thread whose write failed, when the stream takes no more (a
    // reader that left, a full disk); it must not wait for that thread's work.
    StatusPrinter(std::FILE* stream, Mode mode, std::function<void()> onWriteFailure,
                  LineErase erase = LineErase::Escape)
        : m_Stream(stream), m_Mode(mode), m_Erase(erase), m_OnWriteFailure(std::move(onWriteFailure))
    {
    }

    // Each text the status line shows, from whichever thread shows it.
    void Show(const std::string& text);
    // A line that is no status text (a checksum, a differing byte): printed at once in every mode.
    void PrintLine(const std::string& line);
    // From now on a text waits until the next one comes or the action ends, so that the action's
    // last text can still be taken back: a save that the program itself has yet to write.
    void HoldLastText();
    // The action's last text, not printed yet, reports what did not happen after all.
    void TakeBackLastText();
    // An action has ended: on a terminal its last text stays on the line; a held text is printed.
    void ActionEnded();
    // The run has ended: when quiet, its last text is printed now.
    void RunEnded();

    // The error of the first write that failed; 0 while every write succeeded.
    int WriteError() const;

private:
    void PrintHeld();
    void ClearLine();
    void Flush();

    std::FILE* m_Stream;
    Mode m_Mode;
    LineErase m_Erase;
    const std::function<void()> m_OnWriteFailure;
    mutable std::mutex m_Mutex;
    std::string m_Last; // not yet printed
    bool m_HoldLast = false;
    std::optional<std::string> m_Held; // one line not yet printed, while texts are held
    std::size_t m_LineLength = 0;      // of the progress text on the line; 0 when the line is empty
    int m_WriteError = 0;
};
