/*
 * Runs one thread that waits on a table of events and executes the callback of the one that is
 * signalled, so callbacks run one after another on that thread. Slot 0 is the control event, which
 * wakes the thread to stop or to wait again with a longer table. RegisterThreadEvent appends
 * behind the existing entries and needs a running scheduler, so StartScheduler comes first;
 * StopScheduler joins the thread before it closes the control event.
 */
#include "platform/Extensions.h"
#include "system/c_System.h"

#include <cstring>

// The event is manual-reset and starts unsignalled. The scheduler resets only its control event,
// so a registered event of this kind must be reset elsewhere, such as in its callback, or the
// callback runs again at once.
bool c_System::CreateNewEvent(HANDLE* event)
{
    *event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (*event == nullptr)
    {
        TraceApiError("Event konnte nicht erstellt werden.", "CreateNewEvent", m_TraceClass, 0);
        return false;
    }
    return true;
}

BOOL c_System::SetEventState(HANDLE event, bool set)
{
    return set ? SetEvent(event) : ResetEvent(event);
}

BOOL c_System::CloseEvent(HANDLE event)
{
    return CloseHandle(event);
}

void c_System::StartScheduler()
{
    CreateNewEvent(&m_hControlEvent);
    m_EventHandles[0] = m_hControlEvent;
    m_EventCallbacks[0] = nullptr;
    FormatInto(m_EventNames[0], EVENT_NAME_SIZE, "%s", "c_System::SchedulerThreadEvent");
    m_EventCount.store(1, std::memory_order_release);
    m_WaitTimeOut = INFINITE;
    // A failed start returns 0, which leaves both thread handles null, and StopScheduler then has
    // nothing to join.
    const std::uintptr_t thread = _beginthreadex(nullptr, 0, &c_System::SchedulerThread, this, 0, nullptr);
    m_hThreadObject = reinterpret_cast<HANDLE>(thread);
    m_hThread.store(m_hThreadObject, std::memory_order_release);
}

// There is no way to kill a thread safely: the scheduler is asked to stop, woken and joined.
void c_System::StopScheduler()
{
    m_StopRequested.store(true, std::memory_order_release);
    if (m_hControlEvent != nullptr)
        SetEvent(m_hControlEvent);
    if (m_hThreadObject != nullptr)
    {
        // Waits for a running callback to finish, so calling this from the scheduler thread would
        // wait for itself forever.
        WaitForSingleObject(m_hThreadObject, INFINITE);
        CloseHandle(m_hThreadObject);
        m_hThreadObject = nullptr;
    }
    m_hThread.store(nullptr, std::memory_order_release);
    // Closed only after the join, because the thread waits on this event and resets it.
    if (m_hControlEvent != nullptr)
        CloseHandle(m_hControlEvent);
    m_hControlEvent = nullptr;
}

bool c_System::IsSchedulerThread() const
{
    return m_hThreadObject != nullptr && IsCurrentThread(m_hThreadObject);
}

unsigned c_System::SchedulerThread(void* owner)
{
    if (owner != &g_System)
    {
        g_System.Trace("Der Thread kann nicht außerhalb von c_System gestartet werden !", "SchedulerThread",
                       TRACE_PROGRAMMERS_ERROR, CLASS_SYSTEM);
        return 0;
    }
    static_cast<c_System*>(owner)->RunScheduler();
    return 0;
}

void c_System::RunScheduler()
{
    for (;;)
    {
        // The count is read afresh for every wait; entries below it are complete and never change.
        const DWORD count = m_EventCount.load(std::memory_order_acquire);
        const DWORD result = WaitForMultipleObjects(count, m_EventHandles, FALSE, m_WaitTimeOut);
        // Reset before the stop test: a stop request set after the wait returned must not be lost.
        ResetEvent(m_hControlEvent);
        if (m_StopRequested.load(std::memory_order_acquire))
            return;
        if (result == WAIT_FAILED)
        {
            TraceApiError("Fehler von WaitForMultipleObjects()", "SchedulerThread", m_TraceClass, 0);
            // Marks the thread as gone, while m_hThreadObject stays for StopScheduler to join and
            // close.
            m_hThread.store(nullptr, std::memory_order_release);
            return;
        }
        // With three events, result 2 runs callback 2. Index 0 has no callback and just leads to
        // the next wait, and WAIT_TIMEOUT (258) is never below count.
        const DWORD index = result - WAIT_OBJECT_0;
        if (result >= WAIT_OBJECT_0 && index >= 1 && index < count)
            m_EventCallbacks[index]->Execute(0, 0);
    }
}

bool c_System::RegistrationRefused(const char* text, int type)
{
    Trace(text, "RegisterThreadEvent", type, m_TraceClass);
    return false;
}

bool c_System::RegisterThreadEvent(HANDLE event, c_CallbackBase* callback, int traceClass, CString eventName)
{
    if (callback == nullptr || !callback->IsSet())
        return RegistrationRefused("Ungültiger Callback.", TRACE_PROGRAMMERS_ERROR);
    if (!IsSchedulerRunning())
        return RegistrationRefused("Der Scheduler Thread läuft nicht.", TRACE_API_ERROR);
    if (m_hControlEvent == nullptr)
        return RegistrationRefused("Das Scheduler Thread Event konnte nicht erstellt werden.",
                                   TRACE_API_ERROR);
    if (event == nullptr)
        return RegistrationRefused("Ungültiges Event (=0) übergeben.", TRACE_PROGRAMMERS_ERROR);
    // Drops a signal set before the registration, and also refuses a handle that is not a usable
    // event.
    if (!ResetEvent(event))
    {
        TraceApiError("Event konnte nicht zurückgesetzt werden.", "RegisterThreadEvent", m_TraceClass, 0);
        return false;
    }

    char entryName[EVENT_NAME_SIZE];
    FormatInto(entryName, sizeof entryName, "%s (%s)", static_cast<const char*>(eventName),
               static_cast<const char*>(GetTraceClassName(traceClass)));
    char callbackName[NAME_SLOT_SIZE];
    callback->GetName(callbackName);
    {
        // Held until Trace returns, because Trace reads the shared buffer.
        auto lock = LockMessageBuffer();
        FormatInto(m_MessageBuffer, sizeof m_MessageBuffer, "Event %s, Callback %s", entryName, callbackName);
        Trace(m_MessageBuffer, "RegisterThreadEvent", TRACE_OUTPUT, m_TraceClass);
    }

    std::lock_guard lock(m_RegisterMutex);
    const DWORD count = m_EventCount.load(std::memory_order_relaxed);
    for (DWORD i = 0; i < count; ++i)
    {
        // A second registration of the same event succeeds but keeps the first callback.
        if (m_EventHandles[i] == event)
            return true;
    }
    if (count >= MAX_EVENTS)
        return RegistrationRefused("Scheduler Thread Event Liste voll !", TRACE_PROGRAMMERS_ERROR);
    m_EventHandles[count] = event;
    m_EventCallbacks[count] = callback;
    FormatInto(m_EventNames[count], EVENT_NAME_SIZE, "%s", entryName);
    // Publishes the slot only after it is filled: with a count of 3, slot 3 is written first and
    // then 4 is stored. The thread may still be waiting on the old three, so the control event has
    // to wake it.
    m_EventCount.store(count + 1, std::memory_order_release);
    SetEvent(m_hControlEvent);
    return true;
}
