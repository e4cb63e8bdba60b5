/*
 * Turns a COMMTIMEOUTS and a byte count into the time at which a transfer must end. ForRead and
 * ForWrite fix the total end from the start time; BytesMoved restarts the interval, and Deadline
 * gives the earlier of the two. The caller passes in every time, so nothing here reads the clock
 * or waits.
 */
#include "platform/posix/serial/TransferTimeouts.h"

#include <algorithm>
#include <cstdint>

namespace
{
std::optional<SerialClock::time_point> TotalEnd(DWORD multiplier, DWORD constant, DWORD count,
                                                SerialClock::time_point start)
{
    // Kept far below what the clock's nanoseconds can hold; that is still decades.
    constexpr std::uint64_t longest = std::uint64_t{1} << 40;
    // Formed in 64 bits, where the product of two DWORDs plus a third still fits. 10 ms a byte,
    // 100 bytes and a constant of 500 give 1500 ms.
    const std::uint64_t total = std::min(std::uint64_t{multiplier} * count + constant, longest);
    if (total == 0)
        return std::nullopt;
    return start + std::chrono::milliseconds(total);
}
} // namespace

TransferTimeouts TransferTimeouts::ForRead(const COMMTIMEOUTS& timeouts, DWORD count,
                                           SerialClock::time_point start)
{
    TransferTimeouts rule;
    const bool intervalOff = timeouts.ReadIntervalTimeout == MAXDWORD;
    if (intervalOff && timeouts.ReadTotalTimeoutMultiplier == 0 && timeouts.ReadTotalTimeoutConstant == 0)
    {
        // Deadline stays empty here, which alone would mean an endless wait: the caller has to ask
        // EndsAtOnce.
        rule.m_EndsAtOnce = true;
        return rule;
    }
    // MAXDWORD is a marker here, not a factor, so this case comes before TotalEnd and count plays
    // no part.
    if (intervalOff && timeouts.ReadTotalTimeoutMultiplier == MAXDWORD &&
        timeouts.ReadTotalTimeoutConstant > 0 && timeouts.ReadTotalTimeoutConstant < MAXDWORD)
    {
        rule.m_EndsWithFirstBytes = true;
        rule.m_TotalEnd = start + std::chrono::milliseconds(timeouts.ReadTotalTimeoutConstant);
        return rule;
    }
    rule.m_TotalEnd =
        TotalEnd(timeouts.ReadTotalTimeoutMultiplier, timeouts.ReadTotalTimeoutConstant, count, start);
    if (timeouts.ReadIntervalTimeout != 0)
        rule.m_Interval = std::chrono::milliseconds(timeouts.ReadIntervalTimeout);
    return rule;
}

TransferTimeouts TransferTimeouts::ForWrite(const COMMTIMEOUTS& timeouts, DWORD count,
                                            SerialClock::time_point start)
{
    TransferTimeouts rule;
    rule.m_TotalEnd =
        TotalEnd(timeouts.WriteTotalTimeoutMultiplier, timeouts.WriteTotalTimeoutConstant, count, start);
    return rule;
}

void TransferTimeouts::BytesMoved(SerialClock::time_point now)
{
    m_LastBytes = now;
}

std::optional<SerialClock::time_point> TransferTimeouts::Deadline() const
{
    std::optional<SerialClock::time_point> deadline = m_TotalEnd;
    // Before the first BytesMoved the interval does not run; only the total can end the wait.
    if (m_Interval && m_LastBytes)
    {
        const auto intervalEnd = *m_LastBytes + *m_Interval;
        deadline = deadline ? std::min(*deadline, intervalEnd) : intervalEnd;
    }
    return deadline;
}

bool TransferTimeouts::HasExpired(SerialClock::time_point now) const
{
    const auto deadline = Deadline();
    return deadline && now >= *deadline;
}
