// The scheduler's full event list and its end after a failed wait. Each changes the process's one
// scheduler for good, so the end comes last when the suite runs in one process.
#include "support/DebugFileCapture.h"
#include "system/c_Callback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
class Receiver
{
public:
    Receiver() { m_Callback.Set(this, &Receiver::OnEvent, "OnEvent", CLASS_PORT); }
    bool OnEvent(int, INT_PTR) { return true; }
    c_Callback<Receiver> m_Callback;
};

bool WaitUntilStopped()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_System.IsSchedulerRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !g_System.IsSchedulerRunning();
}

// Built on first use, after the system object.
Receiver& receiverObject()
{
    static Receiver object;
    return object;
}
// Registers events until the list holds count of them; returns the new ones.
std::vector<HANDLE> RegisterEventsUpTo(int count)
{
    std::vector<HANDLE> events;
    static int registeredSoFar = 0;
    for (; registeredSoFar < count; ++registeredSoFar)
    {
        HANDLE event = nullptr;
        EXPECT_TRUE(g_System.CreateNewEvent(&event));
        EXPECT_TRUE(g_System.RegisterThreadEvent(event, &receiverObject().m_Callback, CLASS_PORT, "Event"));
        events.push_back(event);
    }
    return events;
}

TEST(SchedulerLimitsTest, TwentyFourEventsFillTheList)
{
    const std::vector<HANDLE> registered = RegisterEventsUpTo(24);
    ASSERT_EQ(registered.size(), 24u);
    DebugFileCapture capture;
    HANDLE extra = nullptr;
    ASSERT_TRUE(g_System.CreateNewEvent(&extra));
    EXPECT_FALSE(g_System.RegisterThreadEvent(extra, &receiverObject().m_Callback, CLASS_PORT, "Extra"));
    EXPECT_TRUE(
        g_System.RegisterThreadEvent(registered[5], &receiverObject().m_Callback, CLASS_PORT, "Event"));
    CloseHandle(extra);

    const auto texts = TextsOf(capture.FinishEntries(), "c_System", "RegisterThreadEvent");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Event Extra (c_Port), Callback c_Port::OnEvent");
    EXPECT_EQ(texts[1], "Scheduler Thread Event Liste voll !");
    EXPECT_EQ(texts[2], "Event Event (c_Port), Callback c_Port::OnEvent");
}

TEST(SchedulerLimitsTest, ClosedRegisteredEventEndsTheSchedulerAtItsNextWait)
{
    HANDLE events[2] = {};
    for (HANDLE& event : events)
    {
        ASSERT_TRUE(g_System.CreateNewEvent(&event));
        // Refused when the list is full already; the wait below then fails on the closed handle alone.
        g_System.RegisterThreadEvent(event, &receiverObject().m_Callback, CLASS_PORT, "Event");
    }
    DebugFileCapture capture;
    ASSERT_TRUE(g_System.IsSchedulerRunning());
    CloseHandle(events[0]);
    // Setting another registered event makes the scheduler wait again, on a list with a closed handle.
    g_System.SetEventState(events[1], true);
    ASSERT_TRUE(WaitUntilStopped());
    EXPECT_FALSE(g_System.RegisterThreadEvent(events[1], &receiverObject().m_Callback, CLASS_PORT, "Event"));

    const auto entries = EntriesOf(capture.FinishEntries(), "c_System", "SchedulerThread");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, TRACE_API_ERROR);
    EXPECT_EQ(entries[0].text.rfind("Fehler von WaitForMultipleObjects() Fehler Nr. 6 :  ", 0), 0u);
    const auto refusals = TextsOf(ReadTraceEntries(capture.Path()), "c_System", "RegisterThreadEvent");
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], "Der Scheduler Thread läuft nicht.");
}
} // namespace
