#pragma once
// Ctrl-C and a request to end the program, reported to the program instead of ending it at once,
// so that it can end as its window's close box ends it. Here these are SIGINT, SIGTERM and SIGHUP,
// caught through one self-pipe; on Windows they are the console's control events
// (SetConsoleCtrlHandler) and the session's end, and after closing the console, logging off and
// shutting down, which end the process once their handler returns, the handler returns only when
// the object is gone (or a few seconds later).
// One of the platform's extensions beyond Win32 (see Extensions.h).

#include <functional>
#include <memory>

class TerminationSignals
{
public:
    enum class Repeat
    {
        EndsProgram, // only the first is reported; the next one ends the program as if unhandled
        Reported,    // each one is reported
    };

    // While the object lives, a signal calls onSignal on a thread of the platform's own (never in
    // the signal handler itself). One object at a time per process.
    TerminationSignals(std::function<void()> onSignal, Repeat repeat);
    // Gives the signals their default action back and waits for a running onSignal to return.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    class Watch;
    std::unique_ptr<Watch> m_Watch;
};
