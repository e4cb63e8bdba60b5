/*
 * Turns reported block counts and clock readings into the elapsed time and a forecast, by
 * extending the average time of the blocks after the first. Start must come first, as it clears
 * the last run's counts.
 */
#include "app/ActionProgress.h"

#include <cstdio>

namespace
{
// "M:SS", minutes as many as it takes.
std::string MinutesAndSeconds(DWORD milliseconds)
{
    // Half a second is added to round to the nearest second: 12499 ms gives 0:12, 12500 ms gives
    // 0:13.
    const unsigned seconds = static_cast<unsigned>((milliseconds + 500) / 1000);
    char text[16];
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
}
} // namespace

void ActionProgress::Start(DWORD now)
{
    *this = {};
    m_Start = now;
    m_Last = now;
}

void ActionProgress::BlocksDone(int done, int total, DWORD now)
{
    if (done >= 1 && m_Done < 1)
        m_FirstBlockEnd = now;
    m_Done = done;
    m_Total = total;
    m_Last = now;
}

DWORD ActionProgress::EstimatedTotal() const
{
    if (!HasEstimate())
        return Elapsed(m_Last);
    // HasEstimate ensures a divisor of at least 1. First block at 2 s, 3 of 10 done at 6 s: 2 s a
    // block, so 14 s remain.
    const double perBlock = static_cast<double>(m_Last - m_FirstBlockEnd) / (m_Done - 1);
    return Elapsed(m_Last) + static_cast<DWORD>(perBlock * (m_Total - m_Done));
}

std::string ActionProgress::TimeText() const
{
    std::string text = MinutesAndSeconds(Elapsed(m_Last));
    if (HasEstimate())
        text += " of about " + MinutesAndSeconds(EstimatedTotal());
    return text;
}
