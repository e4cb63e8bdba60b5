#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

// Cuts the byte stream from the host into command frames. It never waits and never grows beyond
// one frame: a frame cut short is dropped when the line has been silent for the resync gap before
// the next byte, and a length that no frame can have is reported once, after which bytes are
// dropped until such a gap.
class FrameReader
{
public:
    using Clock = std::chrono::steady_clock;

    struct Event
    {
        enum Kind
        {
            Frame,    // Bytes holds a whole frame, its length bytes included
            BadLength // Bytes holds the two length bytes of a frame that cannot be
        } Kind;
        std::vector<std::uint8_t> Bytes;
    };

    explicit FrameReader(std::chrono::milliseconds resyncGap);

    // Takes bytes that arrived at `now`; appends what they complete to `events`.
    void Feed(std::span<const std::uint8_t> bytes, Clock::time_point now, std::vector<Event>& events);

    // Time spent answering is not silence on the line: the gap counts from `now` on.
    void RestartGap(Clock::time_point now);

    bool InFrame() const { return m_State != State::Idle; }

private:
    enum class State
    {
        Idle,
        Collecting,
        Discarding
    };

    void Take(std::uint8_t byte, std::vector<Event>& events);
    unsigned DeclaredLength() const;

    std::chrono::milliseconds m_ResyncGap;
    State m_State = State::Idle;
    Clock::time_point m_LastByte{};
    std::vector<std::uint8_t> m_Frame;
};
