// Block send and receive on a real pseudo-terminal: whole blocks, the two receive time-outs, aborts,
// the refusals, and a line whose other side goes away.
#include "support/DebugFileCapture.h"
#include "support/PortTestSupport.h"
#include "support/PseudoTerminal.h"
#include "support/RandomImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

namespace
{
// Drives the global g_Port on the slave side of a pseudo-terminal, with the test playing the
// device at the other end through m_Terminal. The fixture opens and configures the port before
// each test body and closes it afterwards. A test starts a block with a recorder's callback, sends
// or reads bytes on the terminal, waits for the completion and then compares its value and bytes.
// The debug trace is the second witness: it is read at the end, once the transfer has run.
// Completions come from a scheduler thread, so checks that nothing arrived stand behind
// PassSchedulerBarrier().
class PortTransferTest : public testing::Test
{
protected:
    // A fatal failure here keeps gtest from running the test body, so the tests can take an open,
    // configured port for granted. The interval time-out of 200 ms and the two totals of 5000 ms
    // leave room for a slow machine; tests about time-outs set their own.
    void SetUp() override
    {
        ASSERT_TRUE(OpenConfiguredPort(m_Terminal.SlaveName(), 200, 5000, 5000));
        PassSchedulerBarrier();
    }
    // Runs before the fixture's members are destroyed, so the port is closed while m_Buffer and
    // m_Terminal still exist. Tests that closed the port themselves come through here as well.
    void TearDown() override { g_Port.ClosePort(); }

    // Finishes the capture and keeps what the given c_Port function wrote. Call it after the
    // actions whose trace is wanted.
    std::vector<TraceEntry> PortEntries(const std::string& function)
    {
        return EntriesOf(m_Capture.FinishEntries(), "c_Port", function);
    }

    // Declared before the terminal and constructed before SetUp() opens the port.
    DebugFileCapture m_Capture;
    PseudoTerminal m_Terminal;
    // A receive writes a null byte behind its data, so the buffer must hold at least one byte more
    // than the longest block: 513 for the 512 byte tests. As a fixture member it also outlives the
    // test body.
    BYTE m_Buffer[1024] = {};
};

TEST_F(PortTransferTest, SendsABlockAndReportsItsLength)
{
    const BYTE frame[8] = {0x55, 1, 2, 3, 4, 5, 6, 0xAA};
    // The name given here is the one that the SendBlock trace shows behind c_Parser:: below.
    TransferRecorder sent("ComandSent", false);
    ASSERT_TRUE(g_Port.SendBlock(8, frame, &sent.Callback, false));
    EXPECT_EQ(m_Terminal.Receive(8), std::string(reinterpret_cast<const char*>(frame), 8));
    ASSERT_TRUE(sent.WaitForCompletions(1));
    // A send completes with the number of bytes sent and the address of the caller's own buffer.
    EXPECT_EQ(sent.Completions()[0].value, 8);
    EXPECT_EQ(sent.Completions()[0].data, reinterpret_cast<INT_PTR>(frame));

    // Both trace checks work on one list, taken after the completion so that the HandleSendEvent
    // entry is in it.
    const auto entries = m_Capture.FinishEntries();
    EXPECT_EQ(TextsOf(entries, "c_Port", "SendBlock"),
              (std::vector<std::string>{"BytesToSend 8, Callback c_Parser::ComandSent, DleShielding N"}));
    EXPECT_EQ(TextsOf(entries, "c_Port", "HandleSendEvent"), (std::vector<std::string>{"8 Bytes sent"}));
}

TEST_F(PortTransferTest, ReceivesAWholeBlockFollowedByANullByte)
{
    // Filled with something other than zero, so that the null byte found behind the data must have
    // been written by the receive.
    std::memset(m_Buffer, 0xEE, sizeof m_Buffer);
    TransferRecorder received("GetResult");
    ASSERT_TRUE(g_Port.RecvBlock(512, m_Buffer, &received.Callback));
    const std::string data = RandomImage(512, 1);
    ASSERT_TRUE(m_Terminal.Send(data));
    ASSERT_TRUE(received.WaitForCompletions(1));
    const Completion done = received.Completions()[0];
    EXPECT_EQ(done.value, 512);
    EXPECT_EQ(done.data, reinterpret_cast<INT_PTR>(m_Buffer));
    // The recorder's bytes are the block and one byte more, here 513 in all, the last of them the
    // null byte.
    EXPECT_EQ(done.bytes, data + '\0');

    const auto entries = m_Capture.FinishEntries();
    EXPECT_EQ(TextsOf(entries, "c_Port", "RecvBlock"),
              (std::vector<std::string>{"BytesToRecv 512, Callback c_Parser::GetResult"}));
    const auto results = EntriesOf(entries, "c_Port", "HandleRecvEvent");
    // The trace may hold more than one entry for a receive. Only the last must report the full
    // count, but none may be of another type than plain output.
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.back().text, "512 Bytes received");
    for (const TraceEntry& entry : results)
        EXPECT_EQ(entry.type, TRACE_OUTPUT) << entry.text;
}

TEST_F(PortTransferTest, SilenceAfterPartOfTheBlockEndsTheReceiveAtTheIntervalTimeOut)
{
    // A short interval with a long total: 100 of 512 bytes arrive, the line falls silent for 50
    // ms, and the receive ends long before the 5000 ms are over.
    ASSERT_TRUE(g_Port.SetTimeOuts(50, 5000, 5000));
    std::memset(m_Buffer, 0xEE, sizeof m_Buffer);
    TransferRecorder received;
    ASSERT_TRUE(g_Port.RecvBlock(512, m_Buffer, &received.Callback));
    const std::string data = RandomImage(100, 2);
    ASSERT_TRUE(m_Terminal.Send(data));
    ASSERT_TRUE(received.WaitForCompletions(1));
    EXPECT_EQ(received.Completions()[0].value, 100);
    EXPECT_EQ(received.Completions()[0].bytes, data + '\0');
    // The null byte goes behind the bytes received, not behind the block asked for: index 100 is
    // cleared and index 101 still holds the fill value.
    EXPECT_EQ(m_Buffer[100], 0);
    EXPECT_EQ(m_Buffer[101], 0xEE);
    // Ending early with some data is reported as an ordinary receive, with no entry about a
    // time-out.
    const auto texts = TextsOf(m_Capture.FinishEntries(), "c_Port", "HandleRecvEvent");
    EXPECT_EQ(texts, (std::vector<std::string>{"100 Bytes received"}));
}

TEST_F(PortTransferTest, SilentLineEndsTheReceiveAtTheTotalTimeOutWithNothing)
{
    // The interval is far shorter than the total, so the elapsed time tells which of them ended
    // the receive. Before the first byte the 20 ms must not count, and the completion may come
    // only after 150 ms.
    ASSERT_TRUE(g_Port.SetTimeOuts(20, 150, 150));
    TransferRecorder received;
    // Taken before the receive starts, so that the measured span cannot be shorter than the
    // receive's own wait.
    const DWORD start = g_System.GetElapsedTime();
    ASSERT_TRUE(g_Port.RecvBlock(16, m_Buffer, &received.Callback));
    ASSERT_TRUE(received.WaitForCompletions(1));
    EXPECT_GE(g_System.GetElapsedTime() - start, 150u);
    // A time-out without data still calls back, with the value 0 and the null byte at the start of
    // the buffer.
    EXPECT_EQ(received.Completions()[0].value, 0);
    EXPECT_EQ(m_Buffer[0], 0);
    const auto entries = PortEntries("HandleRecvEvent");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, TRACE_OUTPUT);
    // The matches point into entries[0].text, so entries has to outlive them.
    std::smatch times;
    ASSERT_TRUE(
        std::regex_match(entries[0].text, times,
                         std::regex(R"(Receive Timeout after (\d+) ms \(total\), (\d+) ms \(Interval\))")))
        << entries[0].text;
    EXPECT_GE(std::stoi(times[1]), 150);
    // With no byte received both figures are the same: the interval figure is the whole wait as
    // well, not the 20 ms that were set.
    EXPECT_EQ(times[1], times[2]);
}

TEST_F(PortTransferTest, PurgeAbortsARunningReceiveWithoutACallback)
{
    TransferRecorder aborted;
    ASSERT_TRUE(g_Port.RecvBlock(16, m_Buffer, &aborted.Callback));
    // Aborts the receive but leaves the port open. The barrier after it gives a wrongly queued
    // completion the time to show up before the recorder is checked.
    ASSERT_TRUE(g_Port.ClearAbortRxTx(true, false));
    PassSchedulerBarrier();
    EXPECT_TRUE(aborted.Completions().empty());

    // The port goes on working.
    TransferRecorder received;
    // A receive is refused while another one runs, so its acceptance also proves that the aborted
    // one has been given up. Both use the same buffer.
    ASSERT_TRUE(g_Port.RecvBlock(4, m_Buffer, &received.Callback));
    ASSERT_TRUE(m_Terminal.Send("abcd"));
    ASSERT_TRUE(received.WaitForCompletions(1));
    EXPECT_EQ(received.Completions()[0].bytes, std::string("abcd") + '\0');
    PassSchedulerBarrier();
    // Checked again after data has arrived, because a receive that was only half aborted could
    // complete on these bytes.
    EXPECT_TRUE(aborted.Completions().empty());
}

TEST_F(PortTransferTest, CloseAbortsARunningReceiveWithoutACallback)
{
    TransferRecorder aborted;
    ASSERT_TRUE(g_Port.RecvBlock(16, m_Buffer, &aborted.Callback));
    g_Port.ClosePort();
    // Sent after the close, so a receive still waiting on the line would now get its data and show
    // itself by a callback or a trace entry.
    ASSERT_TRUE(m_Terminal.Send("late"));
    PassSchedulerBarrier();
    EXPECT_TRUE(aborted.Completions().empty());
    EXPECT_TRUE(PortEntries("HandleRecvEvent").empty());
}

TEST_F(PortTransferTest, HangUpOfTheOtherSideEndsARunningReceive)
{
    TransferRecorder received;
    ASSERT_TRUE(g_Port.RecvBlock(16, m_Buffer, &received.Callback));
    ASSERT_TRUE(m_Terminal.Send("ab"));
    m_Terminal.HangUp();
    ASSERT_TRUE(received.WaitForCompletions(1));
    // The hang-up may overtake the two bytes sent just before it, so 0, 1 and 2 are all valid
    // counts. What must hold is that the receive ends and that the null byte stands right behind
    // whatever was received.
    EXPECT_LE(received.Completions()[0].value, 2);
    EXPECT_EQ(m_Buffer[received.Completions()[0].value], 0);
}

TEST_F(PortTransferTest, SendAfterTheOtherSideHungUpEndsOrIsRefused)
{
    m_Terminal.HangUp();
    const BYTE frame[8] = {};
    TransferRecorder sent("ComandSent", false);
    // Either outcome is right: the port may notice the hang-up at once and refuse, or accept the
    // block and then complete it with 0 bytes. What is ruled out is an accepted send that gets no
    // completion.
    if (!g_Port.SendBlock(8, frame, &sent.Callback, false))
        return;
    ASSERT_TRUE(sent.WaitForCompletions(1));
    EXPECT_EQ(sent.Completions()[0].value, 0);
}

// The dialog ends an action from inside the completion callbacks.
class ClosingReceiver
{
public:
    // The callback keeps this object as its target, so the object must stay where it is while a
    // receive can still complete.
    ClosingReceiver() { Callback.Set(this, &ClosingReceiver::OnCompletion, "ReadDataCallback", CLASS_GUI); }

    // Closes first and records second. When WaitForCompletions() returns in the test, ClosePort()
    // has therefore already returned inside the callback.
    bool OnCompletion(int value, INT_PTR)
    {
        g_Port.ClosePort();
        m_Recorder.OnCompletion(value, 0);
        return true;
    }

    c_Callback<ClosingReceiver> Callback;
    TransferRecorder m_Recorder;
};

TEST_F(PortTransferTest, CallbackMayCloseThePortAndTheNextOpenWorks)
{
    ClosingReceiver closing;
    ASSERT_TRUE(g_Port.RecvBlock(2, m_Buffer, &closing.Callback));
    ASSERT_TRUE(m_Terminal.Send("hi"));
    ASSERT_TRUE(closing.m_Recorder.WaitForCompletions(1));
    EXPECT_EQ(closing.m_Recorder.Completions()[0].value, 2);
    // Lets the scheduler get past the work that follows the callback's return before the port's
    // state is read.
    PassSchedulerBarrier();
    EXPECT_FALSE(g_Port.IsOpen());

    // The same line opens again after a close from inside a callback, and a whole receive on it
    // shows that nothing of the earlier one is left behind.
    ASSERT_TRUE(OpenConfiguredPort(m_Terminal.SlaveName(), 200, 5000, 5000));
    TransferRecorder received;
    ASSERT_TRUE(g_Port.RecvBlock(2, m_Buffer, &received.Callback));
    ASSERT_TRUE(m_Terminal.Send("ok"));
    ASSERT_TRUE(received.WaitForCompletions(1));
    EXPECT_EQ(received.Completions()[0].bytes, std::string("ok") + '\0');
}

// Starts the next receive from each completion, as the burner protocol chains its exchanges, and
// ends with closing the port at a given completion, as the dialog ends an action.
class ChainedReceiver
{
public:
    // closeAt counts completions from 1. With 0 the receiver does not close the port itself,
    // because m_Count is raised before it is compared and so is at least 1.
    explicit ChainedReceiver(size_t closeAt) : m_CloseAt(closeAt)
    {
        m_Callback.Set(this, &ChainedReceiver::OnCompletion, "AnswerRecvd", CLASS_PARSER);
    }

    // Each receive reuses the one buffer, which works because the next starts only from the
    // completion of the one before.
    bool Start() { return g_Port.RecvBlock(BLOCK, m_Buffer, &m_Callback); }

    bool OnCompletion(int value, INT_PTR)
    {
        // Recorded before the close or the next start. The waiting test can thus wake up while
        // this callback is still on its way to ClosePort(), which is the overlap the test below
        // wants. The result of Start() is not needed: once the other thread has closed the port it
        // is refused and the chain ends.
        m_Recorder.OnCompletion(value, 0);
        if (++m_Count == m_CloseAt)
            g_Port.ClosePort();
        else
            Start();
        return true;
    }

    static constexpr int BLOCK = 4;
    TransferRecorder m_Recorder{"Recorder", false};

private:
    c_Callback<ChainedReceiver> m_Callback;
    // One byte more than a block, for the null byte that the receive appends.
    BYTE m_Buffer[BLOCK + 1] = {};
    size_t m_CloseAt;
    size_t m_Count = 0;
};

// The window closes the port while the scheduler thread completes and restarts receives, and in
// every other round while a completion callback closes it too.
TEST_F(PortTransferTest, CloseFromTheOtherThreadWhileReceivesChainEndsThem)
{
    for (size_t round = 0; round < 20; ++round)
    {
        // Runs from 1 to 8 and starts over, so the close meets the chain at different points.
        // Round 2 waits for 3 completions and the callback closes at the third; round 3 waits for
        // 4 and only this thread closes.
        const size_t completionsBeforeClose = round % 8 + 1;
        // Lives for one round only, so a completion that came after the round would reach a
        // destroyed object. The checks below establish that the chain has ended by then.
        ChainedReceiver receiver(round % 2 == 0 ? completionsBeforeClose : 0);
        ASSERT_TRUE(receiver.Start());
        // 64 blocks against at most 8 awaited, so data is still there for further receives when
        // the close comes.
        ASSERT_TRUE(m_Terminal.Send(std::string(64 * ChainedReceiver::BLOCK, 'x')));
        ASSERT_TRUE(receiver.m_Recorder.WaitForCompletions(completionsBeforeClose));
        g_Port.ClosePort();
        PassSchedulerBarrier();
        // The count may exceed completionsBeforeClose, as the chain runs on until the close takes
        // hold. It is therefore noted after the first barrier and must not have grown after the
        // second.
        const size_t completions = receiver.m_Recorder.Completions().size();
        EXPECT_FALSE(g_Port.IsOpen());
        PassSchedulerBarrier();
        EXPECT_EQ(receiver.m_Recorder.Completions().size(), completions);
        ASSERT_TRUE(OpenConfiguredPort(m_Terminal.SlaveName(), 200, 5000, 5000));
        m_Terminal.ReceiveAvailable();
    }
}

// Only one receive can run at a time. The second is treated as a programming error: it fails,
// closes the port and takes the running first one with it, and neither callback is called. The
// trace entry comes from GetApiBlock, not from RecvBlock.
TEST_F(PortTransferTest, SecondReceiveWhileOneRunsClosesThePort)
{
    TransferRecorder first;
    TransferRecorder second;
    ASSERT_TRUE(g_Port.RecvBlock(16, m_Buffer, &first.Callback));
    EXPECT_FALSE(g_Port.RecvBlock(16, m_Buffer, &second.Callback));
    EXPECT_FALSE(g_Port.IsOpen());
    PassSchedulerBarrier();
    EXPECT_TRUE(first.Completions().empty());
    EXPECT_TRUE(second.Completions().empty());
    const auto entries = PortEntries("GetApiBlock");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "Die letzte Recv Operation ist noch nicht beendet !");
    EXPECT_EQ(entries[0].type, TRACE_PROGRAMMERS_ERROR);
}

// One call that must be refused, described by the conditions it breaks, and the exact trace text
// expected for it.
struct TransferRefusal
{
    const char* name;
    bool send;
    int length;
    // False leaves the port open but without its configuration.
    bool configured;
    // Passes a callback object on which Set() was not called; noCallback passes a null pointer and
    // wins if both are set.
    bool unsetCallback;
    bool noCallback;
    // Only a send has this argument; the receive cases leave it false.
    bool dleShielding;
    const char* text;
};

class PortTransferRefusalTest : public PortTransferTest, public testing::WithParamInterface<TransferRefusal>
{
};

// Each refusal must return false, close the port and leave exactly one entry from the called
// function, so the checks stop at the first one that fails.
TEST_P(PortTransferRefusalTest, ClosesThePort)
{
    const TransferRefusal& refusal = GetParam();
    if (!refusal.configured)
    {
        // SetUp() has configured the port already; closing it and opening it again without
        // configuration gives the state wanted here.
        g_Port.ClosePort();
        ASSERT_TRUE(g_Port.OpenPort(m_Terminal.SlaveName().c_str()));
    }
    TransferRecorder recorder;
    c_Callback<TransferRecorder> unset;
    c_CallbackBase* callback = refusal.noCallback      ? nullptr
                               : refusal.unsetCallback ? static_cast<c_CallbackBase*>(&unset)
                                                       : &recorder.Callback;
    const bool started = refusal.send
                             ? g_Port.SendBlock(refusal.length, m_Buffer, callback, refusal.dleShielding)
                             : g_Port.RecvBlock(refusal.length, m_Buffer, callback);
    EXPECT_FALSE(started);
    EXPECT_FALSE(g_Port.IsOpen());
    const auto entries = PortEntries(refusal.send ? "SendBlock" : "RecvBlock");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, refusal.text);
    EXPECT_EQ(entries[0].type, TRACE_PROGRAMMERS_ERROR);
}

// The first ten cases break one condition each; a negative length gets the same text as zero. The
// last six break several and so pin the order of the checks: callback, length, configuration and,
// for a send, DLE shielding. SendNothingBeforeUnconfigured, for example, has length 0, no
// configuration and shielding on, and must report the length.
INSTANTIATE_TEST_SUITE_P(
    Checks, PortTransferRefusalTest,
    testing::Values(TransferRefusal{"SendUnsetCallback", true, 8, true, true, false, false,
                                    "Die Callback Funktion wurde nicht initialisiert !!!"},
                    TransferRefusal{"SendNothing", true, 0, true, false, false, false,
                                    "Die Zahl der zu sendenden Zeichen kann nicht Null sein !"},
                    TransferRefusal{"SendNegative", true, -1, true, false, false, false,
                                    "Die Zahl der zu sendenden Zeichen kann nicht Null sein !"},
                    TransferRefusal{"SendUnconfigured", true, 8, false, false, false, false,
                                    "Nach dem Öffnen des Ports muß erst ConfigPort() aufgerufen werden."},
                    TransferRefusal{"SendDleShielded", true, 8, true, false, false, true,
                                    "Für Dle Shielding muß erst EnableDleParser() aufgerufen werden !"},
                    TransferRefusal{"RecvNoCallback", false, 8, true, false, true, false,
                                    "Es muß eine Callback Funktion angegeben werden !"},
                    TransferRefusal{"RecvUnsetCallback", false, 8, true, true, false, false,
                                    "Die Callback Funktion wurde nicht initialisiert !!!"},
                    TransferRefusal{"RecvNothing", false, 0, true, false, false, false,
                                    "Die Zahl der zu lesenden Zeichen kann nicht Null sein !"},
                    TransferRefusal{"RecvNegative", false, -5, true, false, false, false,
                                    "Die Zahl der zu lesenden Zeichen kann nicht Null sein !"},
                    TransferRefusal{"RecvUnconfigured", false, 8, false, false, false, false,
                                    "Nach dem Öffnen des Ports muß erst ConfigPort() aufgerufen werden."},
                    // Where several checks fail, the first in line names the fault.
                    TransferRefusal{"SendUnsetCallbackBeforeNothing", true, 0, false, true, false, true,
                                    "Die Callback Funktion wurde nicht initialisiert !!!"},
                    TransferRefusal{"SendNothingBeforeUnconfigured", true, 0, false, false, false, true,
                                    "Die Zahl der zu sendenden Zeichen kann nicht Null sein !"},
                    TransferRefusal{"SendUnconfiguredBeforeDleShielded", true, 8, false, false, false, true,
                                    "Nach dem Öffnen des Ports muß erst ConfigPort() aufgerufen werden."},
                    TransferRefusal{"RecvNoCallbackBeforeNothing", false, 0, false, false, true, false,
                                    "Es muß eine Callback Funktion angegeben werden !"},
                    TransferRefusal{"RecvUnsetCallbackBeforeNothing", false, 0, false, true, false, false,
                                    "Die Callback Funktion wurde nicht initialisiert !!!"},
                    TransferRefusal{"RecvNothingBeforeUnconfigured", false, 0, false, false, false, false,
                                    "Die Zahl der zu lesenden Zeichen kann nicht Null sein !"}),
    CaseName());

// Uses no fixture, so the port is closed from the start. Both calls are refused with a trace
// entry, but unlike the refusals above they must not run the closing code: neither ClosePort nor
// ClearAbortRxTx may leave an entry.
TEST(PortClosedTransferTest, ClosedPortRefusesWithoutClosingAgain)
{
    DebugFileCapture capture;
    TransferRecorder recorder;
    BYTE buffer[9] = {};
    EXPECT_FALSE(g_Port.SendBlock(8, buffer, &recorder.Callback, false));
    EXPECT_FALSE(g_Port.RecvBlock(8, buffer, &recorder.Callback));
    const auto entries = capture.FinishEntries();
    EXPECT_EQ(TextsOf(entries, "c_Port", "SendBlock"),
              (std::vector<std::string>{"Der Port ist nicht geöffnet !"}));
    EXPECT_EQ(TextsOf(entries, "c_Port", "RecvBlock"),
              (std::vector<std::string>{"Der Port ist nicht geöffnet !"}));
    EXPECT_TRUE(TextsOf(entries, "c_Port", "ClosePort").empty());
    EXPECT_TRUE(TextsOf(entries, "c_Port", "ClearAbortRxTx").empty());
}
} // namespace
