// Opening and closing the device, and aborting its transfers.
#include "platform/Errors.h"
#include "platform/Files.h"
#include "port/c_Port.h"

namespace
{
HANDLE CreateDevice(const CString& path)
{
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                       nullptr);
}

CString SystemErrorText(DWORD error)
{
    char text[256] = {};
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, 0, text, sizeof text, nullptr) == 0)
        return CString();
    CString result = text;
    result.TrimRight("\r\n .");
    return result;
}

// The system's error text and the device path, and for a device this user may not open the fix:
// on Linux the most common serial problem, a user outside the group that owns the device.
CString DescribeOpenFailure(const CString& portName, DWORD error)
{
    SERIAL_DEVICE_INFO device;
    if (!GetSerialDeviceInfo(portName, &device))
        return SystemErrorText(error);
    CString reason = SystemErrorText(error) + ": " + device.Path + ".";
    if (device.IsOwnTerminal)
        reason += " It is the terminal this program runs in.";
    else if (device.AccessDenied && device.Group[0] != '\0')
        reason += CString(" Add your user to the group ") + device.Group + " and log in again.";
    // A port another program holds is refused as access denied, as on Windows.
    else if (error == ERROR_ACCESS_DENIED && device.Exists && !device.AccessDenied)
        reason += " Another program has it open.";
    return reason;
}

// The device as the system names it, for the user; the path that was opened where it cannot tell.
CString DevicePathOf(const CString& portName, const CString& openedPath)
{
    SERIAL_DEVICE_INFO device;
    return GetSerialDeviceInfo(portName, &device) && device.Exists ? CString(device.Path) : openedPath;
}
} // namespace

bool c_Port::OpenPort(CString portName)
{
    m_OpenFailure.Empty();
    m_DeviceLost.store(false, std::memory_order_release);
    if (IsOpen())
        return RefuseAndClose("Der Port ist bereits offen !", "OpenPort");
    // Registering an event a second time changes nothing, so every open may do it.
    if (!g_System.RegisterThreadEvent(m_hSendEvent, &m_SendHandlerCallback, m_TraceClass, "Send") ||
        !g_System.RegisterThreadEvent(m_hRecvEvent, &m_RecvHandlerCallback, m_TraceClass, "Recv") ||
        !g_System.RegisterThreadEvent(m_hLineEvent, &m_LineHandlerCallback, m_TraceClass, "Line"))
        return false;

    // Kept as the device is named: the lookup ignores case, and an upper-cased name of a Linux
    // device names none.
    m_PortName = portName;
    CString path;
    const HANDLE device = OpenDevice(&path);
    if (device == INVALID_HANDLE_VALUE)
    {
        const DWORD error = GetLastError();
        m_OpenFailure = DescribeOpenFailure(m_PortName, error);
        const CString text = "Der Port " + path + " konnte nicht geöffnet werden. " + m_OpenFailure;
        TraceApiError(text, "OpenPort", error);
        return false;
    }
    m_DevicePath = DevicePathOf(m_PortName, path);
    m_hDevice.store(device, std::memory_order_release);

    char text[TRACE_TEXT_SIZE];
    FormatInto(text, sizeof text, "%s, CheckDSR %s", static_cast<const char*>(path),
               g_System.BoolText(false));
    Trace(text, "OpenPort", TRACE_OUTPUT);

    DWORD size = COMM_CONFIG_SIZE;
    if (!GetCommConfig(device, &m_PortConfig, &size))
    {
        TraceApiError("Fehler von GetCommConfig()", "OpenPort", 0);
        return FailOpen();
    }
    if (!SetupComm(device, QUEUE_SIZE, QUEUE_SIZE))
    {
        TraceApiError("Fehler von SetupComm()", "OpenPort", 0);
        return FailOpen();
    }
    // A failure here closes the port, and the line observation then refuses.
    GetControlLines();
    if (!ObserveLineStatus() || !StartLineObservation(device))
        return FailOpen();

    m_RecvBusy.store(false, std::memory_order_release);
    m_SendBusy.store(false, std::memory_order_release);
    m_Configured.store(false, std::memory_order_release);
    m_IllegalRxTotalTimeouts = 0;
    m_IllegalRxIntervalTimeouts = 0;
    m_IllegalTxTotalTimeouts = 0;
    return true;
}

// "\\.\NAME" first; "NAME:" only when that device does not exist. path gets the last one tried.
HANDLE c_Port::OpenDevice(CString* path)
{
    *path = "\\\\.\\" + m_PortName;
    const HANDLE device = CreateDevice(*path);
    if (device != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND)
        return device;
    *path = m_PortName + ":";
    return CreateDevice(*path);
}

bool c_Port::StartLineObservation(HANDLE device)
{
    m_EventMask = 0;
    if (WaitCommEvent(device, &m_EventMask, &m_LineOverlapped))
    {
        g_System.SetEventState(m_hLineEvent, true);
        return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING)
        return true;
    TraceApiError("Fehler von WaitCommEvent()", "OpenPort", error);
    return false;
}

bool c_Port::FailOpen()
{
    const HANDLE device = m_hDevice.exchange(nullptr, std::memory_order_acq_rel);
    if (device != nullptr)
        CloseHandle(device);
    return false;
}

void c_Port::ClosePort()
{
    std::lock_guard lock(m_CloseMutex);
    if (IsOpen())
    {
        ReportDriverStatistics();
        ClearAbortRxTx(true, true);
        Trace("", "ClosePort", TRACE_OUTPUT);
        const HANDLE device = m_hDevice.exchange(nullptr, std::memory_order_acq_rel);
        CloseHandle(device);
    }
    m_PortName.Empty();
}

void c_Port::ReportDriverStatistics()
{
    const DWORD txTotal = m_IllegalTxTotalTimeouts;
    const DWORD rxTotal = m_IllegalRxTotalTimeouts;
    const DWORD rxInterval = m_IllegalRxIntervalTimeouts;
    if (txTotal == 0 && rxTotal == 0 && rxInterval == 0)
        return;
    char report[TRACE_TEXT_SIZE];
    FormatInto(report, sizeof report, "%s", "The Driver ignored altogether ");
    const struct
    {
        DWORD count;
        const char* line;
    } lines[] = {{txTotal, "%d times the Tx Total Timeout &nbsp;"},
                 {rxTotal, "%d times the Rx Total Timeout &nbsp;"},
                 {rxInterval, "%d times the Rx Interval Timeout &nbsp;"}};
    for (const auto& line : lines)
    {
        if (line.count == 0)
            continue;
        char piece[100];
        FormatInto(piece, sizeof piece, line.line, static_cast<int>(line.count));
        AppendInto(report, sizeof report, piece);
    }
    Trace(report, "ClosePort", TRACE_BURNER_ERROR);
}

bool c_Port::ClearAbortRxTx(bool rx, bool tx)
{
    DWORD flags = 0;
    if (rx)
    {
        m_RecvBusy.store(false, std::memory_order_release);
        flags |= PURGE_RXABORT | PURGE_RXCLEAR;
    }
    if (tx)
    {
        m_SendBusy.store(false, std::memory_order_release);
        flags |= PURGE_TXABORT | PURGE_TXCLEAR;
    }
    char text[TRACE_TEXT_SIZE];
    FormatInto(text, sizeof text, "Rx %s, Tx %s", g_System.BoolText(rx), g_System.BoolText(tx));
    Trace(text, "ClearAbortRxTx", TRACE_OUTPUT);

    const HANDLE device = Device();
    if (device == nullptr || flags == 0)
        return true;
    if (!PurgeComm(device, flags))
    {
        TraceApiError("Error from PurgeComm()", "ClearAbortRxTx", 0);
        return false;
    }
    return true;
}
