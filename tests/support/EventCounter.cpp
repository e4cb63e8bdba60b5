/*
 * Counts a callback's calls under a mutex and wakes the waiting test after each one.
 */
#include "support/EventCounter.h"

#include <chrono>

EventCounter::EventCounter(const char* name, int traceClass, HANDLE event) : Event(event)
{
    Callback.Set(this, &EventCounter::OnEvent, name, traceClass);
}

bool EventCounter::OnEvent(int, INT_PTR)
{
    // The event is reset before the count rises, so a test that sees the new count knows the reset
    // was made.
    g_System.SetEventState(Event, false);
    std::lock_guard lock(m_Mutex);
    ++m_Calls;
    m_Changed.notify_all();
    return true;
}

bool EventCounter::WaitForCalls(int calls)
{
    std::unique_lock lock(m_Mutex);
    return m_Changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_Calls >= calls; });
}

int EventCounter::Calls()
{
    std::lock_guard lock(m_Mutex);
    return m_Calls;
}
