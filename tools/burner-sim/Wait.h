#pragma once

#include <chrono>
#include <optional>

enum class WaitResult
{
    Ready,    // fd is ready (or reports an error or hang-up, which its next call shows)
    Stopped,  // stopFd became readable
    TimedOut, // the deadline passed
    Failed    // poll itself failed
};

// Sleeps until `fd` is ready for `events`, `stopFd` becomes readable or `deadline` passes,
// whichever comes first. An fd of -1 waits only for the stop or the deadline; no deadline
// waits without end.
WaitResult WaitFor(int fd, short events, int stopFd,
                   std::optional<std::chrono::steady_clock::time_point> deadline);
