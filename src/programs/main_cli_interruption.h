#pragma once
// Ctrl-C and a termination request end the running action as the window's close box does: the
// port is closed and an unfinished save removed, so the old file stays as it was. A second signal
// ends the program at once.

#include "platform/TerminationSignals.h"

#include <atomic>
#include <functional>

class CliInterruption
{
public:
    // onSignal runs on a thread of its own, once, when SIGINT or SIGTERM arrives.
    explicit CliInterruption(std::function<void()> onSignal);

    bool Happened() const { return m_Happened.load(std::memory_order_acquire); }

private:
    void Report();

    const std::function<void()> m_OnSignal;
    std::atomic<bool> m_Happened{false};
    TerminationSignals m_Signals; // last: it ends first, while the rest is still there
};
