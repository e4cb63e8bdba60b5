// Receiving a block: start, completion, and the measure of the driver against the receive time-outs.
// A piece that the driver ends before the time-outs allow is not handed on but continued in place.
#include "platform/Files.h"
#include "port/c_Port.h"

bool c_Port::RecvBlock(int length, BYTE* buffer, c_CallbackBase* callback)
{
    if (!IsOpen())
        return Refuse("Der Port ist nicht geöffnet !", "RecvBlock");
    if (callback == nullptr)
        return RefuseAndClose("Es muß eine Callback Funktion angegeben werden !", "RecvBlock");
    if (!callback->IsSet())
        return RefuseAndClose("Die Callback Funktion wurde nicht initialisiert !!!", "RecvBlock");
    // A negative length would reach the driver as a huge count.
    if (length <= 0)
        return RefuseAndClose("Die Zahl der zu lesenden Zeichen kann nicht Null sein !", "RecvBlock");
    if (!IsConfigured())
        return RefuseAndClose("Nach dem Öffnen des Ports muß erst ConfigPort() aufgerufen werden.",
                              "RecvBlock");

    char callbackName[c_System::NAME_SLOT_SIZE];
    callback->GetName(callbackName);
    char text[TRACE_TEXT_SIZE];
    FormatInto(text, sizeof text, "BytesToRecv %d, Callback %s", length, callbackName);
    Trace(text, "RecvBlock", TRACE_OUTPUT);
    m_RecvCallback = callback;
    return GetApiBlock(length, buffer);
}

bool c_Port::GetApiBlock(int length, BYTE* buffer)
{
    if (m_RecvBusy.load(std::memory_order_acquire))
        return RefuseAndClose("Die letzte Recv Operation ist noch nicht beendet !", "GetApiBlock");
    m_BytesToRecv = length;
    m_RecvBuffer = buffer;
    m_RecvStartTime = m_LastRecvTime = g_System.GetElapsedTime();
    m_RecvCount = 0;
    // Published last: the handler reads the members above once it sees the flag.
    m_RecvBusy.store(true, std::memory_order_release);
    if (StartRead(buffer, static_cast<DWORD>(length), "GetApiBlock"))
        return true;
    m_RecvBusy.store(false, std::memory_order_release);
    return false;
}

bool c_Port::StartRead(BYTE* buffer, DWORD length, const char* functionName)
{
    DWORD received = 0;
    if (ReadFile(Device(), buffer, length, &received, &m_RecvOverlapped))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING)
        return true;
    TraceTransferError("Fehler von ReadFile()", functionName, error);
    return false;
}

bool c_Port::HandleRecvEvent(int, INT_PTR)
{
    const HANDLE device = Device();
    if (!m_RecvBusy.load(std::memory_order_acquire) || device == nullptr)
    {
        g_System.SetEventState(m_hRecvEvent, false);
        return true;
    }
    DWORD received = 0;
    switch (FetchResult(device, &m_RecvOverlapped, m_hRecvEvent, &received,
                        "Fehler von GetOverlappedResult(Recv)", "HandleRecvEvent"))
    {
    case Completion::Running:
        return true;
    case Completion::Failed:
        // The receive is over (the device may be gone): the caller gets what has arrived.
        CompleteReceive();
        return true;
    case Completion::Done:
        break;
    }
    m_RecvCount += received;
    if (ReportRecvResult(received) && ContinueReceive())
        return true;
    CompleteReceive();
    return true;
}

// Traces the piece that arrived; true when the driver ended it early and the read must go on.
bool c_Port::ReportRecvResult(DWORD received)
{
    const DWORD now = g_System.GetElapsedTime();
    const DWORD sinceLast = now - m_LastRecvTime;
    const DWORD sinceStart = now - m_RecvStartTime;
    m_LastRecvTime = now;
    const DWORD rxInterval = m_TimeOuts.ReadIntervalTimeout;
    const DWORD rxTotal = m_TimeOuts.ReadTotalTimeoutConstant;

    char text[TRACE_TEXT_SIZE];
    int type = TRACE_OUTPUT;
    bool retry = false;
    if (received != 0)
    {
        FormatInto(text, sizeof text, "%d Bytes received", static_cast<int>(received));
        if (sinceLast < rxInterval && sinceLast < rxTotal && m_RecvCount < static_cast<DWORD>(m_BytesToRecv))
        {
            if (m_IllegalRxIntervalTimeouts++ == 0)
            {
                FormatInto(text, sizeof text,
                           "Driver reports %d illegal received Bytes (from %d Bytes to receive) after %d ms "
                           "although Rx interval timeout = %d ms.",
                           static_cast<int>(received), m_BytesToRecv, static_cast<int>(sinceLast),
                           static_cast<int>(rxInterval));
                type = TRACE_BURNER_ERROR;
            }
            retry = true;
        }
    }
    else
    {
        FormatInto(text, sizeof text, "Receive Timeout after %d ms (total), %d ms (Interval)",
                   static_cast<int>(sinceStart), static_cast<int>(sinceLast));
        if (sinceStart < rxTotal)
        {
            if (m_IllegalRxTotalTimeouts++ == 0)
            {
                FormatInto(
                    text, sizeof text,
                    "Driver reports illegal Receive Timeout after %d ms although Rx total timeout = %d ms.",
                    static_cast<int>(sinceStart), static_cast<int>(rxTotal));
                type = TRACE_BURNER_ERROR;
            }
            retry = true;
        }
        else if (sinceLast < rxInterval)
        {
            if (m_IllegalRxIntervalTimeouts++ == 0)
            {
                FormatInto(
                    text, sizeof text,
                    "Driver reports illegal Receive Timeout after %d ms although Rx interval timeout = %d "
                    "ms.",
                    static_cast<int>(sinceLast), static_cast<int>(rxInterval));
                type = TRACE_BURNER_ERROR;
            }
            retry = true;
        }
    }
    Trace(text, "HandleRecvEvent", type);
    return retry;
}

// Reads the rest behind the bytes already received; the receive start time stays.
bool c_Port::ContinueReceive()
{
    Trace("Waiting for more data....", "HandleRecvEvent", TRACE_OUTPUT);
    return StartRead(m_RecvBuffer + m_RecvCount, static_cast<DWORD>(m_BytesToRecv) - m_RecvCount,
                     "HandleRecvEvent");
}

void c_Port::CompleteReceive()
{
    c_CallbackBase* callback = m_RecvCallback;
    BYTE* buffer = m_RecvBuffer;
    const DWORD count = m_RecvCount;
    // An abort that came in while the result was fetched wins: its transfer reaches no callback.
    if (!m_RecvBusy.exchange(false, std::memory_order_acq_rel))
        return;
    buffer[count] = 0;
    callback->Execute(static_cast<int>(count), reinterpret_cast<INT_PTR>(buffer));
}
