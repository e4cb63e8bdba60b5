/*
 * Keeps the stop flag that waits look at and, outside Windows, a pipe that wakes a poll() when the
 * flag is set.
 */
#include "programs/WaitStop.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef _WIN32
WaitStop::WaitStop() = default;

int WaitStop::Descriptor() const
{
    return -1;
}

void WaitStop::Set()
{
    m_Set.store(true, std::memory_order_release);
}
#else
// A pipe whose one byte, written when set, keeps its reading end readable.
WaitStop::WaitStop()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_Output.Reset(ends[0]);
    m_Input.Reset(ends[1]);
}

int WaitStop::Descriptor() const
{
    return m_Output.Get();
}

void WaitStop::Set()
{
    // Only the first call gets past the exchange, so repeated calls add no bytes to the pipe.
    if (m_Set.exchange(true, std::memory_order_acq_rel))
        return;
    const char byte = 's';
    [[maybe_unused]] const ssize_t written = ::write(m_Input.Get(), &byte, 1);
}
#endif
