// The port object: opening a device, the refusals and failures of an open, closing and purging.
#include "support/DebugFileCapture.h"
#include "support/FaultSerialDevice.h"
#include "support/OtherHolder.h"
#include "support/PortTestSupport.h"
#include "support/PseudoTerminal.h"
#include "support/UserWithoutAccess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Fixture for the tests of the global g_Port. It holds no device: a test that needs one makes it
// as a local before it calls OpenPort. TearDown closes the port even if an ASSERT has ended the
// body early, so that no test hands an open port to the next.
class PortOpenCloseTest : public testing::Test
{
protected:
    void TearDown() override { g_Port.ClosePort(); }

    // Finishes the capture and keeps the entries of one port function. Tests that look at several
    // functions call FinishEntries once and filter that one result instead.
    std::vector<TraceEntry> PortEntries(const std::string& function)
    {
        return EntriesOf(m_Capture.FinishEntries(), "c_Port", function);
    }

    DebugFileCapture m_Capture;
};

TEST_F(PortOpenCloseTest, OpensAPseudoTerminalAndWatchesItsLine)
{
    PseudoTerminal terminal;
    const std::string name = terminal.SlaveName();
    ASSERT_TRUE(g_Port.OpenPort(name.c_str()));
    EXPECT_TRUE(g_Port.IsOpen());
    // Open and configured are separate states: OpenPort alone does not configure the port.
    EXPECT_FALSE(g_Port.IsConfigured());
    EXPECT_EQ(std::string(g_Port.GetPortName()), name);
    EXPECT_TRUE(g_Port.GetOpenFailure().IsEmpty());
    // Closed before the capture is finished, so that the entry of ClosePort is among those checked
    // below.
    g_Port.ClosePort();
    EXPECT_FALSE(g_Port.IsOpen());
    EXPECT_TRUE(g_Port.GetPortName().IsEmpty());

    const auto entries = m_Capture.FinishEntries();
    // These are the port's three events, which the last test of this file counts in the
    // scheduler's list.
    EXPECT_EQ(TextsOf(entries, "c_System", "RegisterThreadEvent"),
              (std::vector<std::string>{"Event Send (c_Port), Callback c_Port::Blind",
                                        "Event Recv (c_Port), Callback c_Port::Blind",
                                        "Event Line (c_Port), Callback c_Port::Blind"}));
    EXPECT_EQ(TextsOf(entries, "c_Port", "OpenPort"),
              (std::vector<std::string>{"\\\\.\\" + name + ", CheckDSR N"}));
    EXPECT_EQ(TextsOf(entries, "c_Port", "GetControlLines"),
              (std::vector<std::string>{"CTS 0, DSR 0, RING 0, DCD 0"}));
    EXPECT_EQ(TextsOf(entries, "c_Port", "ObserveLineStatus"),
              (std::vector<std::string>{"Observe Events AUS, Callback AUS"}));
    EXPECT_EQ(TextsOf(entries, "c_Port", "ClearAbortRxTx"), (std::vector<std::string>{"Rx Y, Tx Y"}));
    EXPECT_EQ(TextsOf(entries, "c_Port", "ClosePort"), (std::vector<std::string>{""}));
    // Covers the entries of all classes, not only c_Port: a normal open and close must not leave
    // an API error anywhere.
    for (const TraceEntry& entry : entries)
        EXPECT_NE(entry.type, TRACE_API_ERROR) << entry.function << ": " << entry.text;
}

// Kept as given: the device lookup ignores case.
TEST_F(PortOpenCloseTest, OpenStoresTheNameAsGivenAndOpensItsDevicePath)
{
    FaultSerialDevice device("COM2");
    ASSERT_TRUE(g_Port.OpenPort("com2"));
    EXPECT_EQ(std::string(g_Port.GetPortName()), "com2");
    EXPECT_TRUE(device.IsOpen());
    EXPECT_EQ(device.InQueueRequest(), 16384u);
    EXPECT_EQ(device.OutQueueRequest(), 16384u);
    EXPECT_EQ(device.EventMask(), 0x1F0u);
    EXPECT_EQ(TextsOf(m_Capture.FinishEntries(), "c_Port", "OpenPort"),
              (std::vector<std::string>{"\\\\.\\com2, CheckDSR N"}));
}

// A second open is refused and also closes the port that was open. The caller loses the first
// connection, so both the port and the device must report closed.
TEST_F(PortOpenCloseTest, OpenWhileOpenClosesThePort)
{
    FaultSerialDevice device("COM4");
    ASSERT_TRUE(g_Port.OpenPort("COM4"));
    EXPECT_FALSE(g_Port.OpenPort("COM4"));
    EXPECT_FALSE(g_Port.IsOpen());
    EXPECT_FALSE(device.IsOpen());
    const auto entries = PortEntries("OpenPort");
    // The first entry belongs to the open that worked, the second to the refusal.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].text, "Der Port ist bereits offen !");
    EXPECT_EQ(entries[1].type, TRACE_PROGRAMMERS_ERROR);
}

TEST_F(PortOpenCloseTest, MissingDeviceIsTriedWithAColonAndTheErrorNamesThatPath)
{
    // No device COM7 is set up here. Both attempts, the plain name and the one with a colon, end
    // in a single entry.
    EXPECT_FALSE(g_Port.OpenPort("COM7"));
    EXPECT_FALSE(g_Port.IsOpen());
    const auto entries = PortEntries("OpenPort");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, TRACE_API_ERROR);
    // The reason, as the dialog shows it, goes into the entry too.
    EXPECT_EQ(std::string(g_Port.GetOpenFailure()), "The system cannot find the file specified: /dev/COM7.");
    // The entry names the path of the second attempt, "COM7:" without the prefix, while the reason
    // names the device file /dev/COM7. Compare the held device below, whose entry still begins
    // with the prefix because no second attempt was made.
    EXPECT_EQ(
        entries[0].text,
        "Der Port COM7: konnte nicht geöffnet werden. The system cannot find the file specified: /dev/COM7. "
        "Fehler Nr. 2 :  Der Port / die Datei existiert nicht.");
}

// Joining the group that owns the device helps only where its members may read and write it.
struct DeniedDevice
{
    const char* name;
    const char* owner;
    mode_t mode; // in the group dialout
    const char* fix;
};

class PortAccessDeniedTest : public PortOpenCloseTest, public testing::WithParamInterface<DeniedDevice>
{
};

TEST_P(PortAccessDeniedTest, ADeviceThisUserMayNotOpenSaysWhoMay)
{
    PseudoTerminal terminal;
    const struct passwd* owner = getpwnam(GetParam().owner);
    ASSERT_NE(owner, nullptr);
    // Only root may give the device to another owner; the gid -1 leaves its group as it is.
    // Without root the owner stays unchanged, and the test is skipped further down if the switch
    // of user is not possible.
    if (geteuid() == 0)
    {
        ASSERT_EQ(chown(terminal.SlavePath().c_str(), owner->pw_uid, static_cast<gid_t>(-1)), 0);
    }
    // Starts as true, so that the check below passes only if OpenPort itself returned false.
    bool opened = true;
    {
        // The object lives for this block only: the open runs while it exists, the checks of the
        // trace after it is gone.
        const UserWithoutAccess outsider(terminal.SlavePath(), "dialout", GetParam().mode);
        if (!outsider.Possible())
            GTEST_SKIP() << "only root can switch to a user outside the device's group";
        opened = g_Port.OpenPort(terminal.SlaveName().c_str());
    }
    EXPECT_FALSE(opened);
    // The same sentence is expected twice, from GetOpenFailure and inside the trace entry, so
    // dialog and trace cannot drift apart.
    const std::string reason = "Access is denied: " + terminal.SlavePath() + ". " + GetParam().fix;
    EXPECT_EQ(std::string(g_Port.GetOpenFailure()), reason);
    const auto entries = PortEntries("OpenPort");
    ASSERT_EQ(entries.size(), 1u);
    // Searched for inside the entry, so the device path before it and the system's message after
    // it stay open. Error 5 is ERROR_ACCESS_DENIED.
    EXPECT_NE(entries[0].text.find(" konnte nicht geöffnet werden. " + reason + " Fehler Nr. 5 :  "),
              std::string::npos)
        << entries[0].text;
}

// The advice follows the group bits first: with 0660 members may read and write, so joining
// dialout helps. With 0640 they may only read and with 0600 nothing, so the text names the owner
// instead. If that is root, root stands alone; if it is daemon, both are named.
INSTANTIATE_TEST_SUITE_P(
    Modes, PortAccessDeniedTest,
    testing::Values(DeniedDevice{"GroupMayReadAndWrite", "root", 0660,
                                 "Add your user to the group dialout and log in again."},
                    DeniedDevice{"OnlyItsOwnerRoot", "root", 0600, "Only root may open it."},
                    DeniedDevice{"GroupMayOnlyRead", "root", 0640, "Only root may open it."},
                    DeniedDevice{"OnlyItsOwnerAnotherUser", "daemon", 0600,
                                 "Only its owner daemon and root may open it."}),
    [](const testing::TestParamInfo<DeniedDevice>& info) { return std::string(info.param.name); });

TEST_F(PortOpenCloseTest, DeviceHeldByAnotherProgramIsRefusedWithoutASecondAttempt)
{
    PseudoTerminal terminal;
    // Must hold the device before OpenPort is called; its program name and process number are
    // expected in the reason.
    const OtherHolder holder(terminal.SlavePath(), "minicom");
    ASSERT_TRUE(holder.IsHolding());
    EXPECT_FALSE(g_Port.OpenPort(terminal.SlaveName().c_str()));
    EXPECT_FALSE(g_Port.IsOpen());
    const auto entries = PortEntries("OpenPort");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, TRACE_API_ERROR);
    // The prefix shows that the entry is about the first attempt: a retry with a colon would name
    // the path without it.
    EXPECT_EQ(entries[0].text.rfind("Der Port \\\\.\\", 0), 0u) << entries[0].text;
    EXPECT_NE(entries[0].text.find(" konnte nicht geöffnet werden. Access is denied: " +
                                   terminal.SlavePath() + ". It is open in minicom (process " +
                                   std::to_string(holder.ProcessId()) + "). Fehler Nr. 5 :  "),
              std::string::npos)
        << entries[0].text;
}

// One step of OpenPort that fails. The function is the one whose trace entry reports the failure,
// which is not OpenPort for every step.
struct OpenFailure
{
    const char* name;
    SerialCall call;
    const char* function;
    const char* text;
};

class PortOpenFailureTest : public PortOpenCloseTest, public testing::WithParamInterface<OpenFailure>
{
};

TEST_P(PortOpenFailureTest, FailingStepLeavesTheDeviceClosed)
{
    FaultSerialDevice device("COM5");
    // Set before OpenPort, so the failure hits the open itself. Whatever the step, the port must
    // give the device back and report closed.
    device.FailCall(GetParam().call, ERROR_GEN_FAILURE);
    EXPECT_FALSE(g_Port.OpenPort("COM5"));
    EXPECT_FALSE(g_Port.IsOpen());
    EXPECT_FALSE(device.IsOpen());
    const auto entries = m_Capture.FinishEntries();
    const auto failures = EntriesOf(entries, "c_Port", GetParam().function);
    ASSERT_FALSE(failures.empty());
    const std::string expected = std::string(GetParam().text) + " Fehler Nr. 31 :  ";
    // Only the last entry of the function is checked, as it may have written others before the
    // failure.
    EXPECT_EQ(failures.back().text.rfind(expected, 0), 0u) << failures.back().text;
    EXPECT_EQ(failures.back().type, TRACE_API_ERROR);
}

// SetCommMask is reported by ObserveLineStatus and GetCommModemStatus by GetControlLines, the
// functions that OpenPort uses for these steps. The first wait is reported by OpenPort itself.
INSTANTIATE_TEST_SUITE_P(
    Steps, PortOpenFailureTest,
    testing::Values(
        OpenFailure{"GetCommConfig", SerialCall::GetCommConfig, "OpenPort", "Fehler von GetCommConfig()"},
        OpenFailure{"SetupComm", SerialCall::SetupComm, "OpenPort", "Fehler von SetupComm()"},
        OpenFailure{"SetCommMask", SerialCall::SetCommMask, "ObserveLineStatus", "Fehler von SetCommMask()"},
        OpenFailure{"WaitCommEvent", SerialCall::WaitCommEvent, "OpenPort", "Fehler von WaitCommEvent()"},
        OpenFailure{"GetCommModemStatus", SerialCall::GetCommModemStatus, "GetControlLines",
                    "Die Steuerleitungen konnten nicht gelesen werden."}),
    CaseName());

// When the control lines cannot be read, the port is closed at once, yet the open still goes on to
// ObserveLineStatus. That call finds a closed port and adds its own refusal, so this entry follows
// from the first failure and is not a second fault of the device.
TEST_F(PortOpenCloseTest, UnreadableControlLinesCloseThePortAndTheObservationRefuses)
{
    FaultSerialDevice device("COM5");
    device.FailCall(SerialCall::GetCommModemStatus, ERROR_GEN_FAILURE);
    EXPECT_FALSE(g_Port.OpenPort("COM5"));
    const auto entries = PortEntries("ObserveLineStatus");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "Der Port ist nicht geöffnet !");
    EXPECT_EQ(entries[0].type, TRACE_PROGRAMMERS_ERROR);
}

TEST_F(PortOpenCloseTest, ClosingAClosedPortWritesNothing)
{
    g_Port.ClosePort();
    EXPECT_TRUE(g_Port.GetPortName().IsEmpty());
    // Checks the whole trace, so no other class may write anything either. TearDown relies on the
    // same behaviour when a test has already closed the port.
    EXPECT_TRUE(m_Capture.FinishEntries().empty());
}

TEST_F(PortOpenCloseTest, ClearAbortWithoutDirectionsPurgesNothing)
{
    FaultSerialDevice device("COM6");
    ASSERT_TRUE(g_Port.OpenPort("COM6"));
    // Without a direction the call succeeds and still writes its entry, but the device sees no
    // purge. The empty list also shows that opening did not purge.
    EXPECT_TRUE(g_Port.ClearAbortRxTx(false, false));
    EXPECT_TRUE(device.Purges().empty());
    EXPECT_TRUE(g_Port.ClearAbortRxTx(true, false));
    EXPECT_TRUE(g_Port.ClearAbortRxTx(false, true));
    // One purge for each call with a direction, in call order: first receive, then transmit.
    EXPECT_EQ(device.Purges(), (std::vector<DWORD>{0x0A, 0x05}));
    EXPECT_EQ(TextsOf(m_Capture.FinishEntries(), "c_Port", "ClearAbortRxTx"),
              (std::vector<std::string>{"Rx N, Tx N", "Rx Y, Tx N", "Rx N, Tx Y"}));
}

TEST_F(PortOpenCloseTest, FailingPurgeIsReportedAndCloseStillClosesTheDevice)
{
    FaultSerialDevice device("COM6");
    ASSERT_TRUE(g_Port.OpenPort("COM6"));
    // Fails two purges: the one of the call below and the one that ClosePort makes.
    device.FailCall(SerialCall::PurgeComm, ERROR_GEN_FAILURE, 2);
    EXPECT_FALSE(g_Port.ClearAbortRxTx(true, true));
    g_Port.ClosePort();
    EXPECT_FALSE(device.IsOpen());
    const auto entries = PortEntries("ClearAbortRxTx");
    // Each of the two calls writes its "Rx, Tx" entry and then the failure, 2 x 2 = 4. Entry 1 is
    // therefore the failure of the direct call.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].text.rfind("Error from PurgeComm() Fehler Nr. 31 :  ", 0), 0u) << entries[1].text;
    EXPECT_EQ(entries[1].type, TRACE_API_ERROR);
}

// Last in this file: it fills the scheduler's event list for the rest of the process.
TEST_F(PortOpenCloseTest, ReopeningRegistersNoNewEvents)
{
    PseudoTerminal terminal;
    ASSERT_TRUE(g_Port.OpenPort(terminal.SlaveName().c_str()));
    g_Port.ClosePort();
    ASSERT_TRUE(g_Port.OpenPort(terminal.SlaveName().c_str()));

    // The control event and the port's three events are in the list: 21 places are left.
    TransferRecorder recorder;
    int registered = 0;
    // The bound lets the loop end even if no registration is ever refused; the count would then be
    // MAX_EVENTS and the check below would fail.
    for (int attempt = 0; attempt < c_System::MAX_EVENTS; ++attempt)
    {
        HANDLE event = nullptr;
        ASSERT_TRUE(g_System.CreateNewEvent(&event));
        if (!g_System.RegisterThreadEvent(event, &recorder.Callback, CLASS_GUI, "Probe"))
        {
            // A refused event is not in the scheduler's list, so it is closed here. The registered
            // ones stay open, because the list still refers to them.
            CloseHandle(event);
            break;
        }
        ++registered;
    }
    // If the second open had registered its three events again, only 18 places would be left
    // instead of 21.
    EXPECT_EQ(registered, c_System::MAX_EVENTS - 1 - 3);
}
} // namespace
