// The hand-off of window work to the GUI thread, and the conversion of dialog units.
#include "framework/DialogTemplate.h"
#include "framework/qt/DialogUnits.h"
#include "framework/qt/GuiThread.h"
#include "support/GuiWait.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace
{
// A wait of zero asks for the state without blocking, so it can be polled while events are
// processed.
bool IsReady(const std::future<bool>& future)
{
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

TEST(GuiThreadTest, PostedWorkRunsOnTheGuiThreadInOrder)
{
    GuiThread gui;
    // Neither variable needs a lock: the posted work runs on the test's own thread, and the worker
    // does not touch them itself.
    std::vector<int> order;
    bool allOnGui = true;
    // The worker is joined before any event is processed, so Post must return without waiting for
    // its work. Each piece copies i, because it runs after the loop has moved on.
    std::thread worker(
        [&]
        {
            for (int i = 0; i < 100; ++i)
                gui.Post(
                    [&, i]
                    {
                        allOnGui = allOnGui && OnGuiThread();
                        order.push_back(i);
                    });
        });
    worker.join();
    ASSERT_TRUE(ProcessEventsUntil([&] { return order.size() == 100; }));
    EXPECT_TRUE(allOnGui);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(GuiThreadTest, WorkHandedOverOnTheGuiThreadRunsAtOnce)
{
    GuiThread gui;
    gui.Close(); // the GUI thread's own work is never refused
    bool posted = false;
    // No events are processed before the check, so the work must have run inside Post itself.
    gui.Post([&] { posted = true; });
    EXPECT_TRUE(posted);
    bool called = false;
    EXPECT_TRUE(gui.Call([&] { called = true; }));
    EXPECT_TRUE(called);
}

TEST(GuiThreadTest, CallBlocksTheCallerUntilTheGuiThreadHasDoneIt)
{
    GuiThread gui;
    bool ranOnGui = false;
    auto called = std::async(std::launch::async, [&] { return gui.Call([&] { ranOnGui = OnGuiThread(); }); });
    // Events have to be processed before get() is called: blocking here first would leave the
    // caller and this thread waiting for each other.
    ASSERT_TRUE(ProcessEventsUntil([&] { return IsReady(called); }));
    EXPECT_TRUE(called.get());
    EXPECT_TRUE(ranOnGui);
}

TEST(GuiThreadTest, CloseReleasesAWaitingCallerAndDropsItsWork)
{
    GuiThread gui;
    std::atomic<bool> ran{false};
    // Tells that the other thread is about to call. Close may come just before or during its Call,
    // and both must return false.
    std::promise<void> handedOver;
    auto called = std::async(std::launch::async,
                             [&]
                             {
                                 handedOver.set_value();
                                 return gui.Call([&] { ran = true; });
                             });
    handedOver.get_future().wait();
    // The GUI thread runs no event loop here: the caller waits until the hand-off is closed.
    gui.Close();
    EXPECT_FALSE(called.get());
    // The condition is never met, so this processes events for 50 ms and gives dropped work the
    // chance to run if it were still queued.
    ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(ran);
}

TEST(GuiThreadTest, AClosedHandOffRefusesOtherThreadsUntilItIsOpenedAgain)
{
    GuiThread gui;
    gui.Close();
    bool posted = false;
    std::thread([&] { gui.Post([&] { posted = true; }); }).join();
    EXPECT_FALSE(std::async(std::launch::async, [&] { return gui.Call([] {}); }).get());
    ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(posted);

    gui.Open();
    // The flag is known to be false up to here, so only this second piece of work can set it.
    std::thread([&] { gui.Post([&] { posted = true; }); }).join();
    EXPECT_TRUE(ProcessEventsUntil([&] { return posted; }));
}

TEST(DialogUnitsTest, ConvertsAsTheDialogManagerDoes)
{
    // An 8 pt "MS Sans Serif" at 96 dpi has the base units 6 by 13. Each edge is converted on its
    // own and rounded to the nearest pixel, so adjacent controls stay adjacent.
    const RECT dialog = DialogRectToPixels({0, 0, 194, 186}, 6, 13);
    EXPECT_EQ(dialog.right, 291);
    EXPECT_EQ(dialog.bottom, 302); // 302.25
    // The input is left, top, width and height, the result four edges. The bottom is (14 + 12) *
    // 13 / 8 = 42.25; rounding top and height separately would give 23 + 20 = 43.
    const RECT left = DialogRectToPixels({7, 14, 44, 12}, 6, 13);
    const RECT right = DialogRectToPixels({51, 5, 10, 12}, 6, 13);
    EXPECT_EQ(left.left, 11);   // 10.5 rounds up
    EXPECT_EQ(left.top, 23);    // 22.75
    EXPECT_EQ(left.right, 77);  // 76.5
    EXPECT_EQ(left.bottom, 42); // 42.25
    EXPECT_EQ(right.left, left.right);
    EXPECT_EQ(right.top, 8); // 8.125
}

TEST(DialogUnitsTest, BaseUnitsFollowTheFont)
{
    QFont small("DejaVu Sans");
    // Set in pixels so that the screen's dpi has no influence on the sizes compared.
    small.setPixelSize(10);
    QFont large = small;
    large.setPixelSize(20);
    const DialogBaseUnits smallBase = BaseUnitsOf(small);
    const DialogBaseUnits largeBase = BaseUnitsOf(large);
    EXPECT_GT(smallBase.x, 0);
    EXPECT_EQ(smallBase.y, QFontMetrics(small).height());
    EXPECT_GT(largeBase.x, smallBase.x);
    EXPECT_EQ(largeBase.y, QFontMetrics(large).height());
}
} // namespace
