// The scheduler thread: registration rules, callbacks on signalled events, and tracing from two threads.
#include "support/DebugFileCapture.h"
#include "support/EventCounter.h"
#include "system/c_Callback.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace
{
// Counts its calls and resets its event, as the port's handlers do.
class EventReceiver : public EventCounter
{
public:
    // The name and class given here reach the trace as "Callback c_Port::OnEvent", which the
    // registration tests compare. Without an event the receiver still has a valid callback, which
    // is what the refusal test needs.
    explicit EventReceiver(HANDLE event = nullptr) : EventCounter("OnEvent", CLASS_PORT, event) {}
};

// EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that returns a value. A
// failed creation is therefore reported and the caller goes on with whatever the handle holds,
// null at first.
HANDLE NewEvent()
{
    HANDLE event = nullptr;
    EXPECT_TRUE(g_System.CreateNewEvent(&event));
    return event;
}

// The four calls pass one check more each time, so the traced texts show the order of the checks:
// callback first, then the null event, then the reset of the event by the system.
TEST(SchedulerTest, RefusalsNameTheirReasonInOrder)
{
    DebugFileCapture capture;
    // Never given a target, so a pointer to it is not null and yet is refused with the same text
    // as a null pointer.
    c_Callback<EventReceiver> unset;
    EventReceiver receiver;
    EXPECT_FALSE(g_System.RegisterThreadEvent(nullptr, nullptr, CLASS_PORT, "Send"));
    EXPECT_FALSE(g_System.RegisterThreadEvent(nullptr, &unset, CLASS_PORT, "Send"));
    EXPECT_FALSE(g_System.RegisterThreadEvent(nullptr, &receiver.Callback, CLASS_PORT, "Send"));
    // A closed handle is not null, so it gets past the check for 0 and fails at the reset with
    // error 6, an invalid handle.
    HANDLE closed = NewEvent();
    CloseHandle(closed);
    EXPECT_FALSE(g_System.RegisterThreadEvent(closed, &receiver.Callback, CLASS_PORT, "Send"));

    const auto entries = EntriesOf(capture.FinishEntries(), "c_System", "RegisterThreadEvent");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].text, "Ungültiger Callback.");
    EXPECT_EQ(entries[0].type, TRACE_PROGRAMMERS_ERROR);
    EXPECT_EQ(entries[1].text, "Ungültiger Callback.");
    EXPECT_EQ(entries[2].text, "Ungültiges Event (=0) übergeben.");
    EXPECT_EQ(entries[2].type, TRACE_PROGRAMMERS_ERROR);
    EXPECT_EQ(entries[3].type, TRACE_API_ERROR);
    EXPECT_EQ(entries[3].text.rfind("Event konnte nicht zurückgesetzt werden. Fehler Nr. 6 :  ", 0), 0u);
    for (const auto& entry : entries)
        EXPECT_EQ(entry.traceClass, CLASS_SYSTEM);
}

TEST(SchedulerTest, SignalledEventRunsItsCallbackOncePerSetting)
{
    HANDLE event = NewEvent();
    EventReceiver receiver(event);
    ASSERT_TRUE(g_System.RegisterThreadEvent(event, &receiver.Callback, CLASS_PORT, "Send"));
    for (int setting = 1; setting <= 50; ++setting)
    {
        std::thread setter([&] { g_System.SetEventState(event, true); });
        setter.join();
        // The count runs over the whole test: in round 3 this waits for the third call in total,
        // not for one new call.
        ASSERT_TRUE(receiver.WaitForCalls(setting));
        // A callback that reset its event is not called again until the next setting.
        EXPECT_EQ(receiver.Calls(), setting);
    }
}

// The second registration of an event reports success and is traced, but the list keeps its first
// callback. The caller cannot tell from the result that its own callback was not taken.
TEST(SchedulerTest, RegisteringAgainKeepsTheFirstCallbackAndTracesBothCalls)
{
    DebugFileCapture capture;
    HANDLE event = NewEvent();
    EventReceiver first(event);
    EventReceiver second(event);
    EXPECT_TRUE(g_System.RegisterThreadEvent(event, &first.Callback, CLASS_PORT, "Recv"));
    EXPECT_TRUE(g_System.RegisterThreadEvent(event, &second.Callback, CLASS_PORT, "Recv"));
    g_System.SetEventState(event, true);
    ASSERT_TRUE(first.WaitForCalls(1));
    // Checked after the first receiver has run, when the event has already been dispatched;
    // checked earlier, a count of 0 would prove nothing.
    EXPECT_EQ(second.Calls(), 0);

    const auto texts = TextsOf(capture.FinishEntries(), "c_System", "RegisterThreadEvent");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Event Recv (c_Port), Callback c_Port::OnEvent");
    EXPECT_EQ(texts[1], texts[0]);
}

TEST(SchedulerTest, RegistrationWhileTheSchedulerWaitsIsSeen)
{
    // Each registration lands while the scheduler waits on the list as it was.
    std::vector<std::unique_ptr<EventReceiver>> receivers;
    for (int i = 0; i < 3; ++i)
    {
        // The registration takes the address of the callback inside the receiver. Held by pointer,
        // the receiver keeps that address when it is moved into the vector and when the vector
        // grows.
        auto receiver = std::make_unique<EventReceiver>(NewEvent());
        std::thread registrar(
            [&] {
                ASSERT_TRUE(
                    g_System.RegisterThreadEvent(receiver->Event, &receiver->Callback, CLASS_PORT, "Line"));
            });
        registrar.join();
        g_System.SetEventState(receiver->Event, true);
        ASSERT_TRUE(receiver->WaitForCalls(1));
        receivers.push_back(std::move(receiver));
    }
}

TEST(SchedulerTest, TwoThreadsTracingAtOnceWriteWholeEntries)
{
    DebugFileCapture capture;
    constexpr int perThread = 400;
    auto traceMany = [](const char* name, int traceClass)
    {
        // Each round writes a plain entry and then an error entry. The plain text is 50 to 56
        // letters long, depending on the round, so a lost, mixed or swapped entry shows up as a
        // wrong length or letter.
        for (int i = 0; i < perThread; ++i)
        {
            g_System.Trace(std::string(50 + i % 7, 'a' + traceClass).c_str(), name, TRACE_OUTPUT, traceClass);
            g_System.TraceApiError("Fehler", name, traceClass, ERROR_ACCESS_DENIED);
        }
    };
    std::thread gui(traceMany, "Gui", CLASS_GUI);
    std::thread scheduler(traceMany, "Scheduler", CLASS_PORT);
    gui.join();
    scheduler.join();

    const auto entries = capture.FinishEntries();
    for (const auto& [name, letter] : {std::pair{"Gui", 'a'}, std::pair{"Scheduler", 'c'}})
    {
        const auto& className = std::string(letter == 'a' ? "c_Gui" : "c_Port");
        // The entries of the two threads may alternate in any way in the file. Picked out by class
        // and method, those of one thread must still stand in the order it wrote them.
        const auto mine = EntriesOf(entries, className, name);
        ASSERT_EQ(mine.size(), 2u * perThread);
        for (size_t i = 0; i < mine.size(); i += 2)
        {
            // Two entries belong to one round, so i / 2 is the round: entry 16 comes from round 8
            // and has 50 + 8 % 7 = 51 letters.
            EXPECT_EQ(mine[i].text, std::string(50 + (i / 2) % 7, letter));
            EXPECT_EQ(mine[i + 1].text.rfind("Fehler Fehler Nr. 5 :  ", 0), 0u);
        }
    }
}
} // namespace
