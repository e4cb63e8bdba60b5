#pragma once
// How far an action is, from the blocks done, and how long it takes yet: the time elapsed since
// it began and, once two blocks are done, an estimate of the whole time, measured from the end
// of the first block (so the port's opening and the first answer's wait do not count as a block).

#include "platform/Win32Types.h"

#include <string>

class ActionProgress
{
public:
    void Start(DWORD now);
    void BlocksDone(int done, int total, DWORD now);

    int BlocksDone() const { return m_Done; }
    int Percent() const { return m_Total > 0 ? m_Done * 100 / m_Total : 0; }
    DWORD Elapsed(DWORD now) const { return now - m_Start; }
    // At the last block done.
    DWORD Elapsed() const { return Elapsed(m_Last); }
    bool HasEstimate() const { return m_Done >= 2 && m_Total > 0; }
    // The whole time the action takes, as the blocks so far foretell it.
    DWORD EstimatedTotal() const;
    // "0:12", and with an estimate "0:12 of about 0:38".
    std::string TimeText() const;

private:
    DWORD m_Start = 0;
    DWORD m_FirstBlockEnd = 0;
    DWORD m_Last = 0;
    int m_Done = 0;
    int m_Total = 0;
};
