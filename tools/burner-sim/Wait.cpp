/*
 * Waits for a descriptor, the stop descriptor or a deadline, whichever comes first; a negative fd
 * waits for the other two only.
 */
#include "Wait.h"

#include "platform/termios/Timespec.h"

#include <cerrno>
#include <poll.h>

WaitResult WaitFor(int fd, short events, int stopFd,
                   std::optional<std::chrono::steady_clock::time_point> deadline)
{
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {fd, events, 0}};
    for (;;)
    {
        timespec timeout{};
        timespec* limit = nullptr;
        if (deadline)
        {
            // Recomputed on every pass, so that interrupting signals do not prolong the wait.
            timeout = TimespecFor(*deadline - std::chrono::steady_clock::now());
            limit = &timeout;
        }
        const int ready = ::ppoll(fds, fd >= 0 ? 2 : 1, limit, nullptr);
        if (ready < 0 && errno == EINTR)
        {
            continue;
        }
        if (ready < 0)
        {
            return WaitResult::Failed;
        }
        // Checked first, so a stop wins when both descriptors are ready.
        if (fds[0].revents != 0)
        {
            return WaitResult::Stopped;
        }
        if (ready > 0)
        {
            return WaitResult::Ready;
        }
        return WaitResult::TimedOut;
    }
}
