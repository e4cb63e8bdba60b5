// Control lines and line events: what each event kind, error kind and queue state writes, the wait
// that completes at once, and the failures that stop the observation.
#include "support/DebugFileCapture.h"
#include "support/FaultSerialDevice.h"
#include "support/PortTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Fixture for the tests that use the global g_Port with the scripted device COM8. Capture and
// device are members, so both exist before a test body starts and still exist when TearDown closes
// the port, even after a failed ASSERT has left the body early.
class PortLineStatusTest : public testing::Test
{
protected:
    void TearDown() override { g_Port.ClosePort(); }

    void Open() { ASSERT_TRUE(g_Port.OpenPort("COM8")); }

    // The entries of the line handler, once it has written count of them.
    std::vector<TraceEntry> LineEntries(size_t count)
    {
        // EXPECT and not ASSERT: googletest's ASSERT macros return without a value, which does not
        // compile in a function that returns a vector. If the wait fails, the entries written so
        // far still go back, and the size check of the caller shows how many there were.
        EXPECT_TRUE(WaitForPortEntries(m_Capture, "HandleLineEvent", count));
        return EntriesOf(m_Capture.FinishEntries(), "c_Port", "HandleLineEvent");
    }

    DebugFileCapture m_Capture;
    FaultSerialDevice m_Device{"COM8"};
};

TEST_F(PortLineStatusTest, ControlLinesAreTracedAsNumbers)
{
    // Set before Open, because OpenPort reads the control lines itself: the test makes no call of
    // its own to GetControlLines. RING and DCD are not set here, hence their 0 in the text.
    m_Device.SetModemStatus(MS_CTS_ON | MS_DSR_ON);
    Open();
    EXPECT_EQ(TextsOf(m_Capture.FinishEntries(), "c_Port", "GetControlLines"),
              (std::vector<std::string>{"CTS 1, DSR 1, RING 0, DCD 0"}));
}

struct LineCase
{
    const char* name;
    ScriptedLineEvent event;
    int type; // -1: no entry
    const char* text;
};

class PortLineEventTest : public PortLineStatusTest, public testing::WithParamInterface<LineCase>
{
};

// The event behind the one under test: its entry shows that the one before was handled and the
// wait armed again.
const ScriptedLineEvent MARKER = {.Mask = EV_BREAK};
const char* const MARKER_TEXT = "*** Break *** &nbsp; ";

// Each case scripts its event and then the marker. Without the marker, a case that expects no
// entry could not tell "handled silently" from "not handled yet".
TEST_P(PortLineEventTest, WritesOneEntryWithEveryPart)
{
    Open();
    m_Device.ScriptLineEvent(GetParam().event);
    m_Device.ScriptLineEvent(MARKER);
    const bool writes = GetParam().type >= 0;
    // A DSR change, with type -1, leaves only the marker's entry, so one is awaited; a ring gives
    // its own entry plus the marker's, so two.
    const auto entries = LineEntries(writes ? 2 : 1);
    ASSERT_EQ(entries.size(), writes ? 2u : 1u);
    // The marker was scripted last, so its entry must come last in both kinds of case.
    EXPECT_EQ(entries.back().text, MARKER_TEXT);
    if (!writes)
        return;
    EXPECT_EQ(entries[0].text, GetParam().text);
    EXPECT_EQ(entries[0].type, GetParam().type);
}

// An entry is TRACE_BURNER_ERROR here as soon as it holds an error text, otherwise TRACE_OUTPUT.
// The break text follows EV_BREAK in the mask and not CE_BREAK: with both set it appears once,
// with CE_BREAK alone not at all. CE_RXOVER, CE_MODE and CE_IOE together give a single "Unexpected
// LineError".
INSTANTIATE_TEST_SUITE_P(
    Events, PortLineEventTest,
    testing::Values(
        LineCase{"Ring", {.Mask = EV_RING}, TRACE_OUTPUT, "RING &nbsp; "},
        LineCase{"DsrChange", {.Mask = EV_DSR}, -1, ""}, LineCase{"DcdChange", {.Mask = EV_RLSD}, -1, ""},
        LineCase{"NullEvent", {.Mask = 0}, TRACE_OUTPUT, "Null Event after SetCommMask() "},
        LineCase{"FrameError",
                 {.Mask = EV_ERR, .Errors = CE_FRAME, .InQueue = 12},
                 TRACE_BURNER_ERROR,
                 "*** Frame Error *** &nbsp;  OutputBuffer 0 Byte, InputBuffer 12 Byte. &nbsp; "},
        LineCase{"BreakWithParityError",
                 {.Mask = EV_BREAK | EV_ERR,
                  .Errors = CE_RXPARITY | CE_BREAK,
                  .OutQueue = 3,
                  .HoldFlags = HoldCts},
                 TRACE_BURNER_ERROR,
                 "*** Break *** &nbsp; *** Parity Error *** &nbsp;  OutputBuffer 3 Byte, InputBuffer 0 Byte. "
                 "&nbsp; "
                 "Tx waiting for CTS. &nbsp; "},
        LineCase{"UnexpectedKindsOnce",
                 {.Mask = EV_ERR, .Errors = CE_OVERRUN | CE_RXOVER | CE_MODE | CE_IOE},
                 TRACE_BURNER_ERROR,
                 "*** UART Rx Overrun Error (PC is too slow) *** &nbsp; *** Unexpected LineError *** &nbsp;  "
                 "OutputBuffer 0 Byte, InputBuffer 0 Byte. &nbsp; "},
        LineCase{"UnreportedKinds",
                 {.Mask = EV_ERR, .Errors = CE_BREAK | CE_PTO | CE_DNS | CE_OOP, .InQueue = 1},
                 TRACE_OUTPUT,
                 " OutputBuffer 0 Byte, InputBuffer 1 Byte. &nbsp; "},
        LineCase{"EveryHold",
                 {.Mask = EV_ERR, .HoldFlags = HoldCts | HoldXoffReceived | HoldXoffSent | HoldTxim},
                 TRACE_OUTPUT,
                 " OutputBuffer 0 Byte, InputBuffer 0 Byte. &nbsp; Tx waiting for CTS. &nbsp; Tx waiting "
                 "because XOFF "
                 "received. &nbsp; Tx waiting because XOFF sent. &nbsp; Interupt character waiting for Tx. "
                 "&nbsp; "}),
    CaseName());

TEST_F(PortLineStatusTest, WaitThatCompletesAtOnceIsHandledInTheSameRun)
{
    // Both are there before the first wait starts: the second completes the wait that the handler
    // of the first arms.
    m_Device.ScriptLineEvent({.Mask = EV_RING});
    m_Device.ScriptLineEvent({.Mask = EV_BREAK, .AtOnce = true});
    Open();
    const auto entries = LineEntries(2);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "RING &nbsp; ");
    EXPECT_EQ(entries[1].text, "*** Break *** &nbsp; ");
    // After two events in a row a wait must be pending again, which shows that the observation
    // goes on.
    EXPECT_TRUE(m_Device.WaitForPendingLineWait());
}

TEST_F(PortLineStatusTest, UnreadableStatusSkipsOnlyItsPart)
{
    Open();
    // Set only after Open, because OpenPort reads the modem status too and would fail there
    // instead of in the handler.
    m_Device.FailCall(SerialCall::GetCommModemStatus, ERROR_GEN_FAILURE);
    m_Device.FailCall(SerialCall::ClearCommError, ERROR_GEN_FAILURE);
    // One event with three parts: the ring needs the modem status, the error needs ClearCommError,
    // and the break needs neither. Two failure entries and the break text make the three entries
    // awaited.
    m_Device.ScriptLineEvent({.Mask = EV_RING | EV_BREAK | EV_ERR, .Errors = CE_FRAME});
    const auto entries = LineEntries(3);
    ASSERT_EQ(entries.size(), 3u);
    // rfind with position 0 is a "starts with" test. ERROR_GEN_FAILURE is 31; the system's message
    // after the number is left open.
    EXPECT_EQ(entries[0].text.rfind("Fehler von GetCommModemStatus Fehler Nr. 31 :  ", 0), 0u)
        << entries[0].text;
    EXPECT_EQ(entries[1].text.rfind("Fehler von ClearCommError Fehler Nr. 31 :  ", 0), 0u) << entries[1].text;
    EXPECT_EQ(entries[2].text, "*** Break *** &nbsp; ");
    // The frame error could not be read, so the remaining entry is not raised to an error type.
    EXPECT_EQ(entries[2].type, TRACE_OUTPUT);
}

TEST_F(PortLineStatusTest, UnfetchableEventStopsTheObservation)
{
    Open();
    m_Device.ScriptLineEvent({.Mask = EV_RING, .ResultError = ERROR_GEN_FAILURE});
    const auto entries = LineEntries(1);
    // Asked after LineEntries has seen the failure entry, so the handler has already run. The RING
    // text must be missing as well, since the event itself could not be fetched.
    EXPECT_FALSE(m_Device.WaitForPendingLineWait(0));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, TRACE_API_ERROR);
    EXPECT_EQ(entries[0].text.rfind("Fehler von GetOverlappedResult(Line) Fehler Nr. 31 :  ", 0), 0u)
        << entries[0].text;
}

TEST_F(PortLineStatusTest, WaitThatCannotBeArmedAgainStopsTheObservation)
{
    Open();
    // Open has already armed the first wait, so this failure meets the handler when it arms the
    // next one. The ring is still reported first, and the error follows as a second entry.
    m_Device.FailCall(SerialCall::WaitCommEvent, ERROR_GEN_FAILURE);
    m_Device.ScriptLineEvent({.Mask = EV_RING});
    const auto entries = LineEntries(2);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "RING &nbsp; ");
    EXPECT_EQ(entries[1].text.rfind("Fehler von WaitCommEvent() Fehler Nr. 31 :  ", 0), 0u)
        << entries[1].text;
}

TEST_F(PortLineStatusTest, ClosedPortRefusesTheLineOperations)
{
    // This test never opens the port, so both calls must return false and each must leave exactly
    // one refusal in the trace.
    EXPECT_FALSE(g_Port.GetControlLines());
    EXPECT_FALSE(g_Port.ObserveLineStatus());
    const auto entries = m_Capture.FinishEntries();
    for (const char* function : {"GetControlLines", "ObserveLineStatus"})
    {
        const auto refusals = EntriesOf(entries, "c_Port", function);
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_EQ(refusals[0].text, "Der Port ist nicht geöffnet !");
        EXPECT_EQ(refusals[0].type, TRACE_PROGRAMMERS_ERROR);
    }
}
} // namespace
