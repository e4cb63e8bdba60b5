// What the port makes of a driver that breaks the time-out rules or loses results: early time-outs,
// short reads before the interval time-out (continued in place), writes without a count, results
// that cannot be fetched, and the statistics that ClosePort reports.
#include "support/DebugFileCapture.h"
#include "support/FaultSerialDevice.h"
#include "support/PortTestSupport.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
// Opens COM9 on a scripted device for every test. Sends and receives start on the port, the device
// ends them as scripted, and the recorders and the trace show what the port made of it.
class PortDriverFaultTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Receive interval 200 ms, receive total 5000 ms, send total 5000 ms. A scripted transfer
        // that ends at once is therefore far ahead of each limit, which is what makes it illegal.
        ASSERT_TRUE(OpenConfiguredPort("COM9", 200, 5000, 5000));
        PassSchedulerBarrier();
    }
    // Most tests have already closed the port through Finish, so closing it a second time has to
    // do no harm.
    void TearDown() override { g_Port.ClosePort(); }

    // The port's entries of one function, after closing the port (whose report comes with them).
    std::vector<TraceEntry> Finish(const std::string& function)
    {
        // Must come before the capture is finished, because the statistics are traced by
        // ClosePort.
        g_Port.ClosePort();
        m_Entries = m_Capture.FinishEntries();
        return EntriesOf(m_Entries, "c_Port", function);
    }

    DebugFileCapture m_Capture;
    FaultSerialDevice m_Device{"COM9"};
    // All entries of the test, filled by Finish, so that a test can look at further functions
    // without finishing the capture again.
    std::vector<TraceEntry> m_Entries;
    // Larger than any block received here. The port writes a zero behind the received bytes, so
    // 512 bytes need at least 513.
    BYTE m_Buffer[1024] = {};
    const BYTE m_Frame[8] = {1, 2, 3, 4, 5, 6, 7, 8};
};

// The pattern has to cover the whole text, not just a part of it; the measured times are matched
// as digits because they differ from run to run.
bool Matches(const std::string& text, const char* pattern)
{
    return std::regex_match(text, std::regex(pattern));
}

TEST_F(PortDriverFaultTest, EarlySendTimeOutIsReportedInFullOnlyTheFirstTime)
{
    TransferRecorder sent("ComandSent", false);
    for (int i = 0; i < 2; ++i)
    {
        // Ends the write immediately with no byte sent, which looks like a time-out after a few
        // milliseconds instead of 5000.
        m_Device.ScriptWrite({.Count = 0});
        ASSERT_TRUE(g_Port.SendBlock(8, m_Frame, &sent.Callback, false));
        // The next send may start only after this one is complete, since a send during another one
        // closes the port.
        ASSERT_TRUE(sent.WaitForCompletions(i + 1));
    }
    EXPECT_EQ(sent.Completions()[0].value, 0);
    EXPECT_EQ(sent.Completions()[1].value, 0);

    const auto entries = Finish("HandleSendEvent");
    ASSERT_EQ(entries.size(), 2u);
    // The first early time-out is an error that names the limit; the second is an ordinary output
    // line without it, so a driver that always does this does not flood the trace.
    EXPECT_EQ(entries[0].type, TRACE_BURNER_ERROR);
    EXPECT_TRUE(
        Matches(entries[0].text,
                R"(Driver reports illegal Send Timeout after \d+ ms although Tx total timeout = 5000 ms\.)"))
        << entries[0].text;
    EXPECT_EQ(entries[1].type, TRACE_OUTPUT);
    EXPECT_TRUE(Matches(entries[1].text, R"(Send Timeout after \d+ ms)")) << entries[1].text;
}

TEST_F(PortDriverFaultTest, SendTimeOutAtItsTimeIsNoMisbehaviour)
{
    // Limit and delay are both 60 ms, so the empty write ends when a time-out is due. It gets the
    // short text although it is the first of its kind.
    ASSERT_TRUE(g_Port.SetTimeOuts(200, 5000, 60));
    TransferRecorder sent("ComandSent", false);
    m_Device.ScriptWrite({.Count = 0, .DelayMs = 60});
    ASSERT_TRUE(g_Port.SendBlock(8, m_Frame, &sent.Callback, false));
    ASSERT_TRUE(sent.WaitForCompletions(1));
    EXPECT_EQ(sent.Completions()[0].value, 0);
    const auto entries = Finish("HandleSendEvent");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, TRACE_OUTPUT);
    EXPECT_TRUE(Matches(entries[0].text, R"(Send Timeout after \d+ ms)")) << entries[0].text;
    // The single empty text is the normal entry for closing. A counted time-out would have put a
    // report ahead of it.
    EXPECT_TRUE(TextsOf(m_Entries, "c_Port", "ClosePort") == std::vector<std::string>{""});
}

TEST_F(PortDriverFaultTest, ShortReadBeforeTheIntervalTimeOutIsContinuedBehindTheBytes)
{
    TransferRecorder received("GetResult");
    ASSERT_TRUE(g_Port.RecvBlock(512, m_Buffer, &received.Callback));
    // 100 of 512 bytes arrive and the read ends at once, although the line has not been silent for
    // 200 ms.
    m_Device.ScriptRead({.Data = std::string(100, 'a')});
    // The continuation starts right after its entry.
    ASSERT_TRUE(WaitForPortEntries(m_Capture, "HandleRecvEvent", 2));
    ASSERT_TRUE(m_Device.WaitForPendingRead());
    const auto reads = m_Device.Reads();
    ASSERT_EQ(reads.size(), 2u);
    // The second read goes on behind the 100 bytes and asks for the remaining 512 - 100 = 412, in
    // the same buffer.
    EXPECT_EQ(reads[1].Buffer, m_Buffer + 100);
    EXPECT_EQ(reads[1].Count, 412u);
    // The caller hears nothing of the interruption until the block is complete.
    EXPECT_TRUE(received.Completions().empty());

    m_Device.ScriptRead({.Data = std::string(412, 'b')});
    ASSERT_TRUE(received.WaitForCompletions(1));
    EXPECT_EQ(received.Completions()[0].value, 512);
    // One completion covers both reads, and the zero stands behind the last of the 512 bytes.
    EXPECT_EQ(received.Completions()[0].bytes, std::string(100, 'a') + std::string(412, 'b') + '\0');

    const auto entries = Finish("HandleRecvEvent");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].type, TRACE_BURNER_ERROR);
    EXPECT_TRUE(Matches(entries[0].text,
                        R"(Driver reports 100 illegal received Bytes \(from 512 Bytes to receive\) )"
                        R"(after \d+ ms although Rx interval timeout = 200 ms\.)"))
        << entries[0].text;
    EXPECT_EQ(entries[1].text, "Waiting for more data....");
    EXPECT_EQ(entries[2].text, "412 Bytes received");
}

TEST_F(PortDriverFaultTest, CloseReportsWhatTheDriverIgnored)
{
    TransferRecorder sent("ComandSent", false);
    for (int i = 0; i < 2; ++i)
    {
        m_Device.ScriptWrite({.Count = 0});
        ASSERT_TRUE(g_Port.SendBlock(8, m_Frame, &sent.Callback, false));
        ASSERT_TRUE(sent.WaitForCompletions(i + 1));
    }
    TransferRecorder received;
    // The first two of three bytes end a read too early, which counts once against the interval
    // time-out; the "z" then completes the block and counts nothing.
    m_Device.ScriptRead({.Data = "xy"});
    m_Device.ScriptRead({.Data = "z"});
    ASSERT_TRUE(g_Port.RecvBlock(3, m_Buffer, &received.Callback));
    ASSERT_TRUE(received.WaitForCompletions(1));

    const auto entries = Finish("ClosePort");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].type, TRACE_BURNER_ERROR);
    // Each early end is counted, also those that were traced only briefly. Kinds with a count of 0
    // are left out, here the receive total time-out. The "&nbsp;" is part of the traced text.
    EXPECT_EQ(entries[0].text,
              "The Driver ignored altogether 2 times the Tx Total Timeout &nbsp;1 times the Rx "
              "Interval Timeout &nbsp;");
    EXPECT_EQ(entries[1].text, "");
}

TEST_F(PortDriverFaultTest, EarlyReceiveTimeOutIsContinued)
{
    TransferRecorder received;
    // Two reads end at once without a byte, and only the third delivers. An empty read before its
    // time does not end the receive.
    m_Device.ScriptRead({});
    m_Device.ScriptRead({});
    m_Device.ScriptRead({.Data = "ok"});
    ASSERT_TRUE(g_Port.RecvBlock(2, m_Buffer, &received.Callback));
    ASSERT_TRUE(received.WaitForCompletions(1));
    EXPECT_EQ(received.Completions()[0].value, 2);

    const auto entries = Finish("HandleRecvEvent");
    // Each early end leaves two entries, the report and the notice of waiting, and the finished
    // block leaves the fifth. Only the first report is an error in full, as with sending.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].type, TRACE_BURNER_ERROR);
    EXPECT_TRUE(Matches(
        entries[0].text,
        R"(Driver reports illegal Receive Timeout after \d+ ms although Rx total timeout = 5000 ms\.)"))
        << entries[0].text;
    EXPECT_EQ(entries[1].text, "Waiting for more data....");
    EXPECT_EQ(entries[2].type, TRACE_OUTPUT);
    EXPECT_TRUE(Matches(entries[2].text, R"(Receive Timeout after \d+ ms \(total\), \d+ ms \(Interval\))"))
        << entries[2].text;
    EXPECT_EQ(entries[3].text, "Waiting for more data....");
    EXPECT_EQ(entries[4].text, "2 Bytes received");
    EXPECT_EQ(TextsOf(m_Entries, "c_Port", "ClosePort")[0],
              "The Driver ignored altogether 2 times the Rx Total Timeout &nbsp;");
}

TEST_F(PortDriverFaultTest, ReadEndedBeforeTheIntervalAfterTheTotalTimeIsContinued)
{
    // The usual order is reversed: the interval of 5000 ms is much longer than the total of 30 ms.
    // The empty read ends after 60 ms, so the total time has passed but the interval has not, and
    // the port still blames the driver and reads on.
    ASSERT_TRUE(g_Port.SetTimeOuts(5000, 30, 5000));
    TransferRecorder received;
    m_Device.ScriptRead({.Data = "", .DelayMs = 60});
    m_Device.ScriptRead({.Data = "k"});
    ASSERT_TRUE(g_Port.RecvBlock(1, m_Buffer, &received.Callback));
    ASSERT_TRUE(received.WaitForCompletions(1));
    EXPECT_EQ(received.Completions()[0].value, 1);
    const auto entries = Finish("HandleRecvEvent");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].type, TRACE_BURNER_ERROR);
    EXPECT_TRUE(Matches(entries[0].text, R"(Driver reports illegal Receive Timeout after \d+ ms although Rx )"
                                         R"(interval timeout = 5000 ms\.)"))
        << entries[0].text;
    EXPECT_EQ(entries[1].text, "Waiting for more data....");
}

TEST_F(PortDriverFaultTest, WriteWithoutACountIsTakenAsWhole)
{
    TransferRecorder sent("ComandSent", false);
    // The write succeeds but reports no number of bytes. The port then assumes that all 8
    // requested bytes went out and traces the oddity as an error.
    m_Device.ScriptWrite({.DeliversCount = false});
    ASSERT_TRUE(g_Port.SendBlock(8, m_Frame, &sent.Callback, false));
    ASSERT_TRUE(sent.WaitForCompletions(1));
    EXPECT_EQ(sent.Completions()[0].value, 8);
    const auto entries = Finish("HandleSendEvent");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "Windows 9x BUG : Illegal Write Event !");
    EXPECT_EQ(entries[0].type, TRACE_API_ERROR);
}

TEST_F(PortDriverFaultTest, SendWithoutCallbackNamesItOffAndCallsNothing)
{
    ASSERT_TRUE(g_Port.SendBlock(8, m_Frame, nullptr, false));
    // Without a callback no recorder can tell when the send is over, so the trace entry is awaited
    // instead. Closing earlier could cut the send off.
    ASSERT_TRUE(WaitForPortEntries(m_Capture, "HandleSendEvent", 1));
    const auto sent = Finish("HandleSendEvent");
    EXPECT_EQ(TextsOf(m_Entries, "c_Port", "SendBlock"),
              (std::vector<std::string>{"BytesToSend 8, Callback OFF, DleShielding N"}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, "8 Bytes sent");
}

TEST_F(PortDriverFaultTest, SecondSendWhileOneRunsClosesThePortAndTheFirstCallsNothing)
{
    // Keeps the first write pending, so that the second send is certain to meet a running one.
    m_Device.HoldWrites(true);
    TransferRecorder first("ComandSent", false);
    ASSERT_TRUE(g_Port.SendBlock(8, m_Frame, &first.Callback, false));
    ASSERT_TRUE(m_Device.WaitForPendingWrite());
    // The busy check comes before the check of the shielding request.
    EXPECT_FALSE(g_Port.SendBlock(8, m_Frame, &first.Callback, true));
    EXPECT_FALSE(g_Port.IsOpen());
    // Gives a late callback the chance to run before the recorder is checked; the aborted first
    // send must not report any completion.
    PassSchedulerBarrier();
    EXPECT_TRUE(first.Completions().empty());
    const auto entries = Finish("SendBlock");
    // The first entry belongs to the send that was accepted; the refused one leaves only the
    // complaint.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].text, "Die letzte Send Operation ist noch nicht beendet !");
}

TEST_F(PortDriverFaultTest, UnfetchableResultEndsTheTransferWithWhatArrived)
{
    TransferRecorder sent("ComandSent", false);
    // The write ends, but asking for its result fails. The callback still comes, with 0 bytes, so
    // a caller waiting for it is not left hanging.
    m_Device.ScriptWrite({.ResultError = ERROR_GEN_FAILURE});
    ASSERT_TRUE(g_Port.SendBlock(8, m_Frame, &sent.Callback, false));
    ASSERT_TRUE(sent.WaitForCompletions(1));
    EXPECT_EQ(sent.Completions()[0].value, 0);

    TransferRecorder received;
    // A short read brings 4 bytes, and the continuation's result cannot be fetched. Its "s" is not
    // counted: the caller gets the 4 bytes known to be there, with the zero at index 4.
    m_Device.ScriptRead({.Data = std::string(4, 'r')});
    m_Device.ScriptRead({.Data = "s", .ResultError = ERROR_GEN_FAILURE});
    ASSERT_TRUE(g_Port.RecvBlock(8, m_Buffer, &received.Callback));
    ASSERT_TRUE(received.WaitForCompletions(1));
    EXPECT_EQ(received.Completions()[0].value, 4);
    EXPECT_EQ(received.Completions()[0].bytes, "rrrr" + std::string(1, '\0'));

    // Both directions work again.
    ASSERT_TRUE(g_Port.SendBlock(8, m_Frame, &sent.Callback, false));
    ASSERT_TRUE(sent.WaitForCompletions(2));
    EXPECT_EQ(sent.Completions()[1].value, 8);

    // Called for closing the port and filling m_Entries; the entries of both directions are picked
    // out below.
    Finish("");
    const auto send = EntriesOf(m_Entries, "c_Port", "HandleSendEvent");
    ASSERT_GE(send.size(), 1u);
    EXPECT_EQ(send[0].type, TRACE_API_ERROR);
    EXPECT_EQ(send[0].text.rfind("Fehler von GetOverlappedResult(Send) Fehler Nr. 31 :  ", 0), 0u)
        << send[0].text;
    const auto recv = EntriesOf(m_Entries, "c_Port", "HandleRecvEvent");
    // The report of the short read and the notice of waiting come first, then the failed fetch of
    // the continuation.
    ASSERT_EQ(recv.size(), 3u);
    EXPECT_EQ(recv[2].type, TRACE_API_ERROR);
    EXPECT_EQ(recv[2].text.rfind("Fehler von GetOverlappedResult(Recv) Fehler Nr. 31 :  ", 0), 0u)
        << recv[2].text;
}

TEST_F(PortDriverFaultTest, ResultStillIncompleteKeepsTheReceiveRunning)
{
    TransferRecorder received;
    // This error means that the operation is still running, not that it has failed. Unlike other
    // errors it must neither complete the receive nor free it for a new one.
    m_Device.ScriptRead({.Data = "abc", .ResultError = ERROR_IO_INCOMPLETE});
    ASSERT_TRUE(g_Port.RecvBlock(3, m_Buffer, &received.Callback));
    // The trace entry is the only sign that the port has dealt with the event, as no callback
    // follows.
    ASSERT_TRUE(WaitForPortEntries(m_Capture, "HandleRecvEvent", 1));
    EXPECT_FALSE(g_Port.RecvBlock(3, m_Buffer, &received.Callback));
    EXPECT_TRUE(received.Completions().empty());
    const auto entries = Finish("HandleRecvEvent");
    ASSERT_EQ(entries.size(), 1u);
    // 996 is ERROR_IO_INCOMPLETE. It is still traced like any other failed fetch.
    EXPECT_EQ(entries[0].text.rfind("Fehler von GetOverlappedResult(Recv) Fehler Nr. 996 :  ", 0), 0u)
        << entries[0].text;
    EXPECT_EQ(TextsOf(m_Entries, "c_Port", "GetApiBlock"),
              (std::vector<std::string>{"Die letzte Recv Operation ist noch nicht beendet !"}));
}

TEST_F(PortDriverFaultTest, FailingStartLeavesThePortOpenAndIdle)
{
    TransferRecorder done("ComandSent", false);
    // Each armed failure hits one call only, so the attempts further down go through.
    m_Device.FailCall(SerialCall::WriteFile, ERROR_GEN_FAILURE);
    m_Device.FailCall(SerialCall::ReadFile, ERROR_GEN_FAILURE);
    // A transfer that cannot even start is reported by the return value alone. The port stays
    // open, and neither direction may be left marked as busy.
    EXPECT_FALSE(g_Port.SendBlock(8, m_Frame, &done.Callback, false));
    EXPECT_FALSE(g_Port.RecvBlock(8, m_Buffer, &done.Callback));
    EXPECT_TRUE(g_Port.IsOpen());
    ASSERT_TRUE(g_Port.SendBlock(8, m_Frame, &done.Callback, false));
    ASSERT_TRUE(done.WaitForCompletions(1));
    m_Device.ScriptRead({.Data = "12345678"});
    ASSERT_TRUE(g_Port.RecvBlock(8, m_Buffer, &done.Callback));
    // The second completion is the receive. Both directions share one recorder, so its count runs
    // on from the send.
    ASSERT_TRUE(done.WaitForCompletions(2));

    Finish("");
    const auto send = EntriesOf(m_Entries, "c_Port", "SendBlock");
    // The failing send traces its request and then the error; the third entry is the request of
    // the send that worked.
    ASSERT_EQ(send.size(), 3u);
    EXPECT_EQ(send[1].text.rfind("Fehler von WriteFile() Fehler Nr. 31 :  ", 0), 0u) << send[1].text;
    const auto start = EntriesOf(m_Entries, "c_Port", "GetApiBlock");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].text.rfind("Fehler von ReadFile() Fehler Nr. 31 :  ", 0), 0u) << start[0].text;
}

TEST_F(PortDriverFaultTest, FailingContinuationHandsOnWhatArrived)
{
    TransferRecorder received;
    ASSERT_TRUE(g_Port.RecvBlock(512, m_Buffer, &received.Callback));
    // The first read must have reached the device before the failure is armed, or RecvBlock's own
    // read would fail instead of the continuation.
    ASSERT_TRUE(m_Device.WaitForPendingRead());
    m_Device.FailCall(SerialCall::ReadFile, ERROR_GEN_FAILURE);
    m_Device.ScriptRead({.Data = std::string(100, 'c')});
    ASSERT_TRUE(received.WaitForCompletions(1));
    // The 100 bytes that arrived are handed on with their zero rather than lost with the failed
    // restart.
    EXPECT_EQ(received.Completions()[0].value, 100);
    EXPECT_EQ(m_Buffer[100], 0);
    const auto entries = Finish("HandleRecvEvent");
    // The entries show the order: the report of the short read, the notice of waiting, then the
    // failed attempt to read on. A count of received bytes is not traced.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].text, "Waiting for more data....");
    EXPECT_EQ(entries[2].text.rfind("Fehler von ReadFile() Fehler Nr. 31 :  ", 0), 0u) << entries[2].text;
}
} // namespace
