// The scripted serial device: what a test can make a driver do, through the comm functions.
#include "platform/Win32.h"
#include "support/FaultSerialDevice.h"

#include "support/SerialTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace
{
using Clock = std::chrono::steady_clock;

// The fixture holds both ends of one port. Tests script the device through line, and play the
// driver by calling the comm functions on device.
class FaultSerialTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The name is in capitals while the device is registered as "Faulty", so the open depends
        // on names matching whatever their case.
        device = OpenPortDevice("\\\\.\\FAULTY");
        ASSERT_NE(device, INVALID_HANDLE_VALUE);
    }
    // A test that closes the handle itself must set device back to INVALID_HANDLE_VALUE, or it
    // would be closed twice.
    void TearDown() override
    {
        if (device != INVALID_HANDLE_VALUE)
            CloseHandle(device);
    }

    BOOL Read(char* buffer, DWORD count, OverlappedRecord& overlapped)
    {
        // No byte count pointer is passed, because the count of an overlapped operation is fetched
        // later with GetOverlappedResult.
        return ReadFile(device, buffer, count, nullptr, overlapped.Get());
    }
    BOOL Write(const char* buffer, DWORD count, OverlappedRecord& overlapped)
    {
        return WriteFile(device, buffer, count, nullptr, overlapped.Get());
    }

    // Being a member, the registration is made before SetUp opens the port and ends after TearDown
    // has closed it.
    FaultSerialDevice line{"Faulty"};
    HANDLE device = INVALID_HANDLE_VALUE;
};

TEST(FaultSerialRegistration, NamesAreUniqueAndLiveWithTheDevice)
{
    {
        FaultSerialDevice line("com9");
        EXPECT_THROW(FaultSerialDevice("COM9"), std::invalid_argument);
        const HANDLE device = OpenPortDevice("COM9:");
        ASSERT_NE(device, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(line.IsOpen());
        // The port is exclusive: a second open, under another spelling of the name, is denied
        // while the first handle is open.
        EXPECT_EQ(OpenPortDevice("\\\\.\\Com9"), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        CloseHandle(device);
        EXPECT_FALSE(line.IsOpen());
    }
    // With the device destroyed at the end of the block, the error changes from access denied to
    // file not found.
    EXPECT_EQ(OpenPortDevice("COM9:"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FaultSerialTest, ShortReadAfterItsDelayAndContinuationInPlace)
{
    // The step delivers 100 bytes after 30 ms, so the read of 512 completes short.
    line.ScriptRead({std::string(100, 'r'), 30});
    char buffer[513] = {};
    OverlappedRecord overlapped;
    const auto started = Clock::now();
    EXPECT_FALSE(Read(buffer, 512, overlapped));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    DWORD count = 0;
    // The last argument FALSE asks without waiting, so inside the 30 ms the result is still
    // incomplete.
    EXPECT_FALSE(GetOverlappedResult(device, overlapped.Get(), &count, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
    ASSERT_TRUE(overlapped.Signalled());
    EXPECT_GE(MillisecondsSince(started), 30);
    ASSERT_TRUE(GetOverlappedResult(device, overlapped.Get(), &count, FALSE));
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(std::string(buffer, 100), std::string(100, 'r'));

    // Without a step the read waits like a silent line, until a step comes.
    ResetEvent(overlapped.Record().hEvent);
    // The rest is read behind the first 100 bytes of the same buffer: 512 - 100 = 412.
    EXPECT_FALSE(Read(buffer + 100, 412, overlapped));
    EXPECT_TRUE(line.WaitForPendingRead());
    EXPECT_FALSE(overlapped.Signalled(50));
    // An empty step completes the waiting read successfully with 0 bytes, which is what a driver
    // sees after a timeout.
    line.ScriptRead({"", 0});
    ASSERT_TRUE(overlapped.Signalled());
    ASSERT_TRUE(GetOverlappedResult(device, overlapped.Get(), &count, FALSE));
    EXPECT_EQ(count, 0u);

    const auto reads = line.Reads();
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[1].Buffer, buffer + 100);
    EXPECT_EQ(reads[1].Count, 412u);
}

TEST_F(FaultSerialTest, WritesCompleteInFullOrAsScripted)
{
    OverlappedRecord overlapped;
    DWORD written = 0;
    // No step is scripted here, so the write completes with its full count.
    EXPECT_FALSE(Write("12345678", 8, overlapped));
    ASSERT_TRUE(overlapped.Signalled());
    ASSERT_TRUE(GetOverlappedResult(device, overlapped.Get(), &written, FALSE));
    EXPECT_EQ(written, 8u);

    // This step accepts 0 of the 8 bytes after 40 ms. The operation still succeeds, and just its
    // count tells the driver that nothing went out.
    line.ScriptWrite({0, 40});
    const auto started = Clock::now();
    EXPECT_FALSE(Write("abcdefgh", 8, overlapped));
    ASSERT_TRUE(overlapped.Signalled());
    EXPECT_GE(MillisecondsSince(started), 40);
    ASSERT_TRUE(GetOverlappedResult(device, overlapped.Get(), &written, FALSE));
    EXPECT_EQ(written, 0u);

    ScriptedWrite noCount;
    noCount.DeliversCount = false;
    line.ScriptWrite(noCount);
    EXPECT_FALSE(Write("xy", 2, overlapped));
    ASSERT_TRUE(overlapped.Signalled());
    // The odd value is a marker: it must survive a successful call that delivers no count.
    written = 87654321;
    ASSERT_TRUE(GetOverlappedResult(device, overlapped.Get(), &written, FALSE));
    EXPECT_EQ(written, 87654321u);

    ScriptedWrite unfetchable;
    // The write itself completes and signals its event; the error appears when the result is
    // fetched.
    unfetchable.ResultError = ERROR_GEN_FAILURE;
    line.ScriptWrite(unfetchable);
    EXPECT_FALSE(Write("z", 1, overlapped));
    ASSERT_TRUE(overlapped.Signalled());
    EXPECT_FALSE(GetOverlappedResult(device, overlapped.Get(), &written, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);

    // The record shows what the device took, whatever the driver was told. "abcdefgh" is missing
    // because 0 bytes were accepted, while "xy" and "z" are present despite the missing count and
    // the failed result.
    EXPECT_EQ(line.Written(), std::string("12345678") + "xyz");
}

TEST_F(FaultSerialTest, LineEventsWithErrorsAndQueueLevels)
{
    ASSERT_TRUE(SetCommMask(device, EV_DSR | EV_RLSD | EV_BREAK | EV_ERR | EV_RING));
    // The flags add up as 0x10 + 0x20 + 0x40 + 0x80 + 0x100 = 0x1F0.
    EXPECT_EQ(line.EventMask(), 0x1F0u);

    ScriptedLineEvent atOnce;
    atOnce.Mask = EV_BREAK | EV_ERR;
    atOnce.Errors = CE_FRAME | CE_OVERRUN;
    atOnce.InQueue = 12;
    atOnce.HoldFlags = HoldCts | HoldXoffSent;
    // With AtOnce the wait returns TRUE with its events straight away instead of pending.
    atOnce.AtOnce = true;
    line.ScriptLineEvent(atOnce);
    OverlappedRecord overlapped;
    DWORD events = 0;
    ASSERT_TRUE(WaitCommEvent(device, &events, overlapped.Get()));
    EXPECT_EQ(events, EV_BREAK | EV_ERR);
    DWORD errors = 0;
    COMSTAT status{};
    ASSERT_TRUE(ClearCommError(device, &errors, &status));
    EXPECT_EQ(errors, CE_FRAME | CE_OVERRUN);
    EXPECT_EQ(status.cbInQue, 12u);
    EXPECT_EQ(status.cbOutQue, 0u);
    EXPECT_TRUE(status.fCtsHold && status.fXoffSent && !status.fXoffHold && !status.fTxim);
    // The first call has taken the errors, so a second one reports none. It may also omit the
    // status.
    ASSERT_TRUE(ClearCommError(device, &errors, nullptr));
    EXPECT_EQ(errors, 0u);

    ScriptedLineEvent later;
    later.Mask = EV_RING;
    later.DelayMs = 20;
    later.ResultError = ERROR_INVALID_HANDLE;
    EXPECT_FALSE(WaitCommEvent(device, &events, overlapped.Get()));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    // The event is scripted after the wait is known to be pending, so it has to complete a waiting
    // call.
    EXPECT_TRUE(line.WaitForPendingLineWait());
    line.ScriptLineEvent(later);
    ASSERT_TRUE(overlapped.Signalled());
    // The event mask is delivered through the pointer given to WaitCommEvent, even though fetching
    // the result then fails.
    EXPECT_EQ(events, EV_RING);
    DWORD unused;
    EXPECT_FALSE(GetOverlappedResult(device, overlapped.Get(), &unused, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    line.SetModemStatus(MS_CTS_ON | MS_DSR_ON);
    DWORD modem = 0;
    ASSERT_TRUE(GetCommModemStatus(device, &modem));
    EXPECT_EQ(modem, MS_CTS_ON | MS_DSR_ON);
}

TEST_F(FaultSerialTest, FailingCallsAndWhatThePortSet)
{
    line.FailCall(SerialCall::GetCommConfig, ERROR_GEN_FAILURE);
    // The third argument is the number of calls that fail. Without it one call fails, as the
    // second GetCommConfig below shows.
    line.FailCall(SerialCall::WaitCommEvent, ERROR_INVALID_PARAMETER, 2);
    COMMCONFIG config{};
    DWORD size = sizeof config;
    EXPECT_FALSE(GetCommConfig(device, &config, &size));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    ASSERT_TRUE(GetCommConfig(device, &config, &size));
    EXPECT_EQ(config.dcb.BaudRate, CBR_9600);

    OverlappedRecord overlapped;
    DWORD events;
    ASSERT_TRUE(SetCommMask(device, EV_RING));
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FALSE(WaitCommEvent(device, &events, overlapped.Get()));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_FALSE(WaitCommEvent(device, &events, overlapped.Get()));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);

    config.dcb.BaudRate = 0;
    // A baud rate of 0 is refused, and the same record is accepted once the rate is 4800.
    EXPECT_FALSE(SetCommConfig(device, &config, sizeof config));
    config.dcb.BaudRate = 4800;
    ASSERT_TRUE(SetCommConfig(device, &config, sizeof config));
    EXPECT_EQ(line.State().BaudRate, 4800u);
    ASSERT_TRUE(SetupComm(device, 16384, 16384));
    EXPECT_EQ(line.InQueueRequest(), 16384u);
    COMMTIMEOUTS timeouts{200, 0, 5000, 0, 5000};
    ASSERT_TRUE(SetCommTimeouts(device, &timeouts));
    EXPECT_EQ(line.Timeouts().ReadTotalTimeoutConstant, 5000u);
    ASSERT_TRUE(CloseHandle(device)); // ends the wait while its record still exists
    device = INVALID_HANDLE_VALUE;
}

TEST_F(FaultSerialTest, PurgeAndCloseAbortPendingOperations)
{
    // An unscripted write would complete at once; holding it keeps it pending for the purge and
    // the close.
    line.HoldWrites(true);
    char buffer[8];
    OverlappedRecord read;
    OverlappedRecord write;
    OverlappedRecord wait;
    DWORD events;
    EXPECT_FALSE(Read(buffer, 8, read));
    EXPECT_FALSE(Write("12", 2, write));
    ASSERT_TRUE(SetCommMask(device, EV_RING));
    EXPECT_FALSE(WaitCommEvent(device, &events, wait.Get()));
    EXPECT_FALSE(write.Signalled(20));

    // These flags concern the receiving side, so the read is aborted and the held write stays
    // pending.
    ASSERT_TRUE(PurgeComm(device, PURGE_RXABORT | PURGE_RXCLEAR));
    // A wait of 0 ms demands that the abort is complete by the time PurgeComm returns.
    ASSERT_TRUE(read.Signalled(0));
    EXPECT_FALSE(GetOverlappedResult(device, read.Get(), nullptr, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    EXPECT_FALSE(write.Signalled(0));
    EXPECT_EQ(line.Purges(), std::vector<DWORD>{PURGE_RXABORT | PURGE_RXCLEAR});

    ASSERT_TRUE(CloseHandle(device));
    device = INVALID_HANDLE_VALUE;
    for (OverlappedRecord* overlapped : {&write, &wait})
    {
        ASSERT_TRUE(overlapped->Signalled(0));
        // The handle is closed, so the outcome is read from the record itself rather than through
        // GetOverlappedResult.
        EXPECT_EQ(overlapped->Record().Internal, ERROR_OPERATION_ABORTED);
    }
    device = OpenPortDevice("FAULTY:");
    EXPECT_NE(device, INVALID_HANDLE_VALUE);
}
} // namespace
