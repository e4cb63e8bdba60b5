// Ctrl-C, termination requests and hang-ups as the platform reports them: on a thread of its own,
// each one or only the first, and the default action back once the report ends.
#include "platform/TerminationSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace
{
class Reports
{
public:
    void Add()
    {
        std::lock_guard lock(m_Mutex);
        ++m_Count;
        m_Thread = std::this_thread::get_id();
        m_Changed.notify_all();
    }

    // Waits (with a generous bound) until count reports have come; false when they did not.
    bool WaitFor(int count)
    {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_Count >= count; });
    }

    std::thread::id Thread()
    {
        std::lock_guard lock(m_Mutex);
        return m_Thread;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_Count = 0;
    std::thread::id m_Thread;
};

bool HasDefaultAction(int signal)
{
    struct sigaction action = {};
    sigaction(signal, nullptr, &action);
    return action.sa_handler == SIG_DFL;
}

TEST(TerminationSignalsTest, EachSignalIsReportedOnAThreadOfItsOwnAndTheDefaultComesBack)
{
    Reports reports;
    {
        const TerminationSignals signals([&] { reports.Add(); }, TerminationSignals::Repeat::Reported);
        raise(SIGINT);
        ASSERT_TRUE(reports.WaitFor(1));
        raise(SIGTERM);
        ASSERT_TRUE(reports.WaitFor(2));
        raise(SIGHUP);
        ASSERT_TRUE(reports.WaitFor(3));
        EXPECT_NE(reports.Thread(), std::this_thread::get_id());
    }
    EXPECT_TRUE(HasDefaultAction(SIGINT));
    EXPECT_TRUE(HasDefaultAction(SIGTERM));
    EXPECT_TRUE(HasDefaultAction(SIGHUP));
}

// The second Ctrl-C of a program that is ending already ends it at once.
TEST(TerminationSignalsDeathTest, WhenOnlyTheFirstIsReportedTheSecondEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Reports reports;
            const TerminationSignals signals([&] { reports.Add(); }, TerminationSignals::Repeat::EndsProgram);
            raise(SIGINT);
            if (!reports.WaitFor(1))
                std::_Exit(1);
            raise(SIGINT);
            std::_Exit(2);
        },
        testing::KilledBySignal(SIGINT), "");
}
} // namespace
