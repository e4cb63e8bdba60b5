#pragma once
// The Windows time-out rules of one read or write, as deadlines on the monotonic clock.

#include "platform/Serial.h"

#include <chrono>
#include <optional>

using SerialClock = std::chrono::steady_clock;

class TransferTimeouts
{
public:
    static TransferTimeouts ForRead(const COMMTIMEOUTS& timeouts, DWORD count, SerialClock::time_point start);
    static TransferTimeouts ForWrite(const COMMTIMEOUTS& timeouts, DWORD count,
                                     SerialClock::time_point start);

    // A read that returns with what is there, after one look.
    bool EndsAtOnce() const { return m_EndsAtOnce; }
    // A read that returns as soon as it has at least one byte.
    bool EndsWithFirstBytes() const { return m_EndsWithFirstBytes; }

    // Bytes arrived at now: the interval counts from here.
    void BytesMoved(SerialClock::time_point now);
    // When the transfer ends unless it completes first; none: it waits without end.
    std::optional<SerialClock::time_point> Deadline() const;
    bool HasExpired(SerialClock::time_point now) const;

private:
    std::optional<SerialClock::time_point> m_TotalEnd;
    std::optional<SerialClock::duration> m_Interval;
    std::optional<SerialClock::time_point> m_LastBytes;
    bool m_EndsAtOnce = false;
    bool m_EndsWithFirstBytes = false;
};
