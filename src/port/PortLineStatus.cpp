// The modem input lines, and the line events (RING, BREAK, line errors) that one pending wait reports.
#include "port/c_Port.h"

namespace
{
// Reads the modem input lines on request and reports line events through one overlapped
// WaitCommEvent that is renewed after each completion. OpenPort calls ObserveLineStatus to choose
// the events before it starts the first wait; HandleLineEvent then collects the result, has it
// traced and waits again. The driver writes the event bits into m_EventMask while a wait is
// pending, so the mask and m_LineOverlapped are members that outlive the call.
struct FlagText
{
    DWORD flag;
    const char* text;
};

// In the order of the trace text.
const FlagText LINE_ERRORS[] = {
    {CE_FRAME, "*** Frame Error *** &nbsp; "},
    {CE_RXPARITY, "*** Parity Error *** &nbsp; "},
    {CE_OVERRUN, "*** UART Rx Overrun Error (PC is too slow) *** &nbsp; "},
    {CE_RXOVER | CE_TXFULL | CE_IOE | CE_MODE, "*** Unexpected LineError *** &nbsp; "},
};

// Reduces a masked bit to 0 or 1 for the trace, since the MS_ constants are different single bits.
int LineOn(DWORD status, DWORD line)
{
    return (status & line) != 0 ? 1 : 0;
}
} // namespace

bool c_Port::GetControlLines()
{
    const HANDLE device = Device();
    if (device == nullptr)
        return Refuse("Der Port ist nicht geöffnet !", "GetControlLines");
    DWORD status = 0;
    if (!GetCommModemStatus(device, &status))
    {
        TraceApiError("Die Steuerleitungen konnten nicht gelesen werden.", "GetControlLines", 0);
        ClosePort();
        return false;
    }
    char text[TRACE_TEXT_SIZE];
    FormatInto(text, sizeof text, "CTS %d, DSR %d, RING %d, DCD %d", LineOn(status, MS_CTS_ON),
               LineOn(status, MS_DSR_ON), LineOn(status, MS_RING_ON), LineOn(status, MS_RLSD_ON));
    Trace(text, "GetControlLines", TRACE_OUTPUT);
    return true;
}

// A failing SetCommMask leaves the device open here; OpenPort closes it through FailOpen.
bool c_Port::ObserveLineStatus()
{
    const HANDLE device = Device();
    if (device == nullptr)
        return Refuse("Der Port ist nicht geöffnet !", "ObserveLineStatus");
    if (!SetCommMask(device, OBSERVED_EVENTS))
    {
        TraceApiError("Fehler von SetCommMask()", "ObserveLineStatus", 0);
        return false;
    }
    Trace("Observe Events AUS, Callback AUS", "ObserveLineStatus", TRACE_OUTPUT);
    return true;
}

bool c_Port::HandleLineEvent(int, INT_PTR)
{
    const HANDLE device = Device();
    if (device == nullptr)
    {
        // Without a device there is no result to fetch, so the signal is taken back here.
        g_System.SetEventState(m_hLineEvent, false);
        return true;
    }
    DWORD count = 0;
    if (FetchResult(device, &m_LineOverlapped, m_hLineEvent, &count, "Fehler von GetOverlappedResult(Line)",
                    "HandleLineEvent") != Completion::Done)
        return true;
    // Each pass reports one event and asks for the next. The loop ends when WaitCommEvent returns
    // false, normally because the new wait is pending.
    for (;;)
    {
        ReportLineEvent(device);
        // Cleared only after the report has read it, so that no bits of the old event remain for
        // the next one.
        m_EventMask = 0;
        if (!WaitCommEvent(device, &m_EventMask, &m_LineOverlapped))
            break;
        // Completed at once: handled in this run, and its signal is not left for the scheduler.
        g_System.SetEventState(m_hLineEvent, false);
    }
    const DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING)
        TraceTransferError("Fehler von WaitCommEvent()", "HandleLineEvent", error);
    return true;
}

// Collects everything one event reports into a single trace line. A change of DSR or DCD alone
// adds no text, so nothing is traced for it.
void c_Port::ReportLineEvent(HANDLE device)
{
    char text[TRACE_TEXT_SIZE] = "";
    int type = TRACE_OUTPUT;
    if (m_EventMask == 0)
        AppendInto(text, sizeof text, "Null Event after SetCommMask() ");
    if ((m_EventMask & (EV_DSR | EV_RLSD | EV_RING)) != 0)
    {
        DWORD status = 0;
        if (!GetCommModemStatus(device, &status))
            TraceApiError("Fehler von GetCommModemStatus", "HandleLineEvent", 0);
        else if ((m_EventMask & EV_RING) != 0)
            AppendInto(text, sizeof text, "RING &nbsp; ");
    }
    if ((m_EventMask & EV_BREAK) != 0)
        AppendInto(text, sizeof text, "*** Break *** &nbsp; ");
    if ((m_EventMask & EV_ERR) != 0)
        DescribeLineErrors(device, text, &type);
    if (text[0] != '\0')
        Trace(text, "HandleLineEvent", type);
}

// Appends to text, which must be a buffer of TRACE_TEXT_SIZE characters, and raises *type only if
// a listed error is found.
void c_Port::DescribeLineErrors(HANDLE device, char* text, int* type)
{
    DWORD errors = 0;
    COMSTAT status = {};
    // Besides reading the flags this call clears them, and it lets transfers resume that the
    // driver stopped because fAbortOnError is set.
    if (!ClearCommError(device, &errors, &status))
    {
        TraceApiError("Fehler von ClearCommError", "HandleLineEvent", 0);
        return;
    }
    for (const FlagText& kind : LINE_ERRORS)
    {
        // A row may combine several bits and matches if one of them is set. CE_FRAME with
        // CE_OVERRUN adds two texts, in table order.
        if ((errors & kind.flag) == 0)
            continue;
        *type = TRACE_BURNER_ERROR;
        AppendInto(text, TRACE_TEXT_SIZE, kind.text);
    }
    char queues[100];
    FormatInto(queues, sizeof queues, " OutputBuffer %d Byte, InputBuffer %d Byte. &nbsp; ",
               static_cast<int>(status.cbOutQue), static_cast<int>(status.cbInQue));
    AppendInto(text, TRACE_TEXT_SIZE, queues);
    // Here flag holds a COMSTAT bit-field already read as 0 or 1, not a mask, hence the plain test
    // against zero below.
    const FlagText holds[] = {
        {status.fCtsHold, "Tx waiting for CTS. &nbsp; "},
        {status.fXoffHold, "Tx waiting because XOFF received. &nbsp; "},
        {status.fXoffSent, "Tx waiting because XOFF sent. &nbsp; "},
        {status.fTxim, "Interupt character waiting for Tx. &nbsp; "},
    };
    for (const FlagText& hold : holds)
    {
        if (hold.flag != 0)
            AppendInto(text, TRACE_TEXT_SIZE, hold.text);
    }
}
