/*
 * Sets the port up, tears it down, and holds the tracing, refusal and result-fetching steps that
 * the transfer code shares. The constructor ties each event to one OVERLAPPED and binds the
 * handlers. Once an event is set, a handler such as HandleSendEvent asks FetchResult whether the
 * operation is done, still running or failed, and acts on the answer.
 */
#include "port/c_Port.h"

c_Port::c_Port(int traceClass) : m_TraceClass(traceClass)
{
    g_System.CreateNewEvent(&m_hLineEvent);
    g_System.CreateNewEvent(&m_hRecvEvent);
    g_System.CreateNewEvent(&m_hSendEvent);
    m_LineOverlapped.hEvent = m_hLineEvent;
    m_RecvOverlapped.hEvent = m_hRecvEvent;
    m_SendOverlapped.hEvent = m_hSendEvent;
    // "Blind" keeps the callbacks from tracing every port event; the handlers trace what happened.
    m_RecvHandlerCallback.Set(this, &c_Port::HandleRecvEvent, "Blind", m_TraceClass);
    m_SendHandlerCallback.Set(this, &c_Port::HandleSendEvent, "Blind", m_TraceClass);
    m_LineHandlerCallback.Set(this, &c_Port::HandleLineEvent, "Blind", m_TraceClass);
}

c_Port::~c_Port()
{
    // Closed first: a transfer still under way signals its event through the OVERLAPPED, so the
    // handles must outlive it.
    ClosePort();
    g_System.CloseEvent(m_hLineEvent);
    g_System.CloseEvent(m_hRecvEvent);
    g_System.CloseEvent(m_hSendEvent);
}

void c_Port::Trace(const char* text, const char* functionName, int type)
{
    g_System.Trace(text, functionName, type, m_TraceClass);
}

void c_Port::TraceApiError(const char* text, const char* functionName, DWORD errorCode)
{
    g_System.TraceApiError(text, functionName, m_TraceClass, errorCode);
}

// The platform says ERROR_DEVICE_NOT_CONNECTED once the device is gone, for every transfer.
void c_Port::TraceTransferError(const char* text, const char* functionName, DWORD errorCode)
{
    if (errorCode == ERROR_DEVICE_NOT_CONNECTED)
        m_DeviceLost.store(true, std::memory_order_release);
    TraceApiError(text, functionName, errorCode);
}

bool c_Port::Refuse(const char* text, const char* functionName)
{
    Trace(text, functionName, TRACE_PROGRAMMERS_ERROR);
    return false;
}

// Costs the caller the connection, not just the call: SendBlock during a running send ends here.
bool c_Port::RefuseAndClose(const char* text, const char* functionName)
{
    Trace(text, functionName, TRACE_PROGRAMMERS_ERROR);
    ClosePort();
    return false;
}

c_Port::Completion c_Port::FetchResult(HANDLE device, OVERLAPPED* overlapped, HANDLE event, DWORD* count,
                                       const char* errorText, const char* functionName)
{
    if (GetOverlappedResult(device, overlapped, count, FALSE))
    {
        g_System.SetEventState(event, false);
        return Completion::Done;
    }
    // Read at once, since the calls below may change the thread's last error.
    const DWORD error = GetLastError();
    TraceTransferError(errorText, functionName, error);
    // Reset before the second query: a later completion sets the event again, an earlier one is
    // found by that query. In the opposite order, a completion between the two would be lost.
    g_System.SetEventState(event, false);
    if (error != ERROR_IO_INCOMPLETE)
        return Completion::Failed;
    // Still running: it signals when it completes, unless it did so just before the event was reset.
    if (GetOverlappedResult(device, overlapped, count, FALSE))
        return Completion::Done;
    return GetLastError() == ERROR_IO_INCOMPLETE ? Completion::Running : Completion::Failed;
}
