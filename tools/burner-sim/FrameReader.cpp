/*
 * Collects bytes until the length at the start of a frame is reached, then emits the frame as an
 * event. No timer runs: Feed checks the gap only when further bytes arrive.
 */
#include "FrameReader.h"

#include "burner/protocol/BurnerFrame.h"

FrameReader::FrameReader(std::chrono::milliseconds resyncGap) : m_ResyncGap(resyncGap)
{
    m_Frame.reserve(FRAME_LENGTH_MAX);
}

void FrameReader::Feed(std::span<const std::uint8_t> bytes, Clock::time_point now, std::vector<Event>& events)
{
    if (bytes.empty())
    {
        // Returning before m_LastByte is updated keeps an empty read from counting as activity.
        return;
    }
    if (m_State != State::Idle && now - m_LastByte >= m_ResyncGap)
    {
        m_State = State::Idle;
        m_Frame.clear();
    }
    for (std::uint8_t byte : bytes)
    {
        Take(byte, events);
    }
    m_LastByte = now;
}

void FrameReader::RestartGap(Clock::time_point now)
{
    if (m_State != State::Idle)
    {
        m_LastByte = now;
    }
}

void FrameReader::Take(std::uint8_t byte, std::vector<Event>& events)
{
    if (m_State == State::Discarding)
    {
        return;
    }
    m_State = State::Collecting;
    m_Frame.push_back(byte);
    if (m_Frame.size() < 2)
    {
        return;
    }
    const unsigned length = DeclaredLength();
    if (length < FRAME_LENGTH_SHORT || length > FRAME_LENGTH_MAX)
    {
        // The event copies the two bytes, so clearing m_Frame afterwards does not touch it.
        events.push_back({Event::BadLength, m_Frame});
        m_Frame.clear();
        m_State = State::Discarding;
        return;
    }
    if (m_Frame.size() == length)
    {
        events.push_back({Event::Frame, m_Frame});
        m_Frame.clear();
        m_State = State::Idle;
    }
}

unsigned FrameReader::DeclaredLength() const
{
    // High byte first: 02 06 is 2 * 256 + 6 = 518, counting these two bytes themselves.
    return m_Frame[FRAME_LENGTH_HIGH] * 256u + m_Frame[FRAME_LENGTH_LOW];
}
