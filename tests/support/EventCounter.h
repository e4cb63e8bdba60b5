#pragma once
// A scheduler callback that resets its event and counts its calls, as the port's handlers reset
// theirs; a test waits until the count it needs has come.

#include "system/c_Callback.h"

#include <condition_variable>
#include <mutex>

class EventCounter
{
public:
    // name and traceClass name the callback in the trace; event is the one it resets (may be set later).
    EventCounter(const char* name, int traceClass, HANDLE event = nullptr);

    bool OnEvent(int, INT_PTR);

    // Waits (with a generous bound) until calls calls have come; false when they did not.
    bool WaitForCalls(int calls);
    int Calls();

    c_Callback<EventCounter> Callback;
    HANDLE Event;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_Calls = 0;
};
