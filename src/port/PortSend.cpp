// Sending a block: start, completion, and the measure of the driver against the send time-out.
#include "platform/Files.h"
#include "port/c_Port.h"

bool c_Port::SendBlock(int length, const BYTE* data, c_CallbackBase* callback, bool dleShielding)
{
    const HANDLE device = Device();
    if (device == nullptr)
        return Refuse("Der Port ist nicht geöffnet !", "SendBlock");
    char callbackName[c_System::NAME_SLOT_SIZE] = "OFF";
    if (callback != nullptr)
    {
        if (!callback->IsSet())
            return RefuseAndClose("Die Callback Funktion wurde nicht initialisiert !!!", "SendBlock");
        callback->GetName(callbackName);
    }
    // A negative length would reach the driver as a huge count.
    if (length <= 0)
        return RefuseAndClose("Die Zahl der zu sendenden Zeichen kann nicht Null sein !", "SendBlock");
    if (!IsConfigured())
        return RefuseAndClose("Nach dem Öffnen des Ports muß erst ConfigPort() aufgerufen werden.",
                              "SendBlock");
    if (m_SendBusy.load(std::memory_order_acquire))
        return RefuseAndClose("Die letzte Send Operation ist noch nicht beendet !", "SendBlock");
    if (dleShielding && !m_DleParserEnabled)
        return RefuseAndClose("Für Dle Shielding muß erst EnableDleParser() aufgerufen werden !",
                              "SendBlock");

    m_SendData = data;
    m_SendCallback = callback;
    m_BytesToSend = length;
    char text[TRACE_TEXT_SIZE];
    FormatInto(text, sizeof text, "BytesToSend %d, Callback %s, DleShielding %s", length, callbackName,
               g_System.BoolText(dleShielding));
    Trace(text, "SendBlock", TRACE_OUTPUT);
    m_SendStartTime = g_System.GetElapsedTime();
    // Published last: the handler reads the members above once it sees the flag.
    m_SendBusy.store(true, std::memory_order_release);

    DWORD written = 0;
    if (WriteFile(device, data, static_cast<DWORD>(length), &written, &m_SendOverlapped))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING)
        return true;
    TraceTransferError("Fehler von WriteFile()", "SendBlock", error);
    m_SendBusy.store(false, std::memory_order_release);
    return false;
}

bool c_Port::HandleSendEvent(int, INT_PTR)
{
    const HANDLE device = Device();
    if (!m_SendBusy.load(std::memory_order_acquire) || device == nullptr)
    {
        g_System.SetEventState(m_hSendEvent, false);
        return true;
    }
    DWORD written = NO_COUNT_MARKER;
    switch (FetchResult(device, &m_SendOverlapped, m_hSendEvent, &written,
                        "Fehler von GetOverlappedResult(Send)", "HandleSendEvent"))
    {
    case Completion::Running:
        return true;
    case Completion::Failed:
        // The send is over (the device may be gone): the caller learns that nothing was sent.
        CompleteSend(0);
        return true;
    case Completion::Done:
        break;
    }
    if (written == NO_COUNT_MARKER)
    {
        Trace("Windows 9x BUG : Illegal Write Event !", "HandleSendEvent", TRACE_API_ERROR);
        written = static_cast<DWORD>(m_BytesToSend);
    }
    else
    {
        ReportSendResult(written);
    }
    CompleteSend(written);
    return true;
}

void c_Port::ReportSendResult(DWORD written)
{
    char text[TRACE_TEXT_SIZE];
    int type = TRACE_OUTPUT;
    if (written != 0)
    {
        FormatInto(text, sizeof text, "%d Bytes sent", static_cast<int>(written));
    }
    else
    {
        const DWORD elapsed = g_System.GetElapsedTime() - m_SendStartTime;
        const DWORD txTotal = m_TimeOuts.WriteTotalTimeoutConstant;
        FormatInto(text, sizeof text, "Send Timeout after %d ms", static_cast<int>(elapsed));
        if (elapsed < txTotal)
        {
            // The driver ended the send before its time-out: reported in full only the first time.
            if (m_IllegalTxTotalTimeouts++ == 0)
            {
                FormatInto(
                    text, sizeof text,
                    "Driver reports illegal Send Timeout after %d ms although Tx total timeout = %d ms.",
                    static_cast<int>(elapsed), static_cast<int>(txTotal));
                type = TRACE_BURNER_ERROR;
            }
        }
    }
    Trace(text, "HandleSendEvent", type);
}

void c_Port::CompleteSend(DWORD written)
{
    c_CallbackBase* callback = m_SendCallback;
    const BYTE* data = m_SendData;
    // An abort that came in while the result was fetched wins: its transfer reaches no callback.
    if (!m_SendBusy.exchange(false, std::memory_order_acq_rel))
        return;
    if (callback != nullptr)
        callback->Execute(static_cast<int>(written), reinterpret_cast<INT_PTR>(data));
}
