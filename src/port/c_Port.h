#pragma once
// Layer port/: the serial port and port discovery. Uses system/, the platform's and the
// framework's public headers and the C++ standard library.
//
// The serial port: one COM device opened for overlapped I/O. Transfers start on the caller's thread
// and complete on the scheduler thread, which runs the three handlers when the port's events are set.

#include "framework/CString.h"
#include "platform/Serial.h"
#include "platform/Win32Types.h"
#include "port/PortSettings.h"
#include "system/c_Callback.h"

#include <atomic>
#include <mutex>

class c_Port
{
public:
    static constexpr int TRACE_TEXT_SIZE = 1000;
    static constexpr DWORD QUEUE_SIZE = 16384;
    static constexpr DWORD COMM_CONFIG_SIZE = 52;
    static constexpr DWORD DEFAULT_TIMEOUT = 1000;
    // Put into the written count before a send result is fetched: a driver that leaves it there
    // delivered no count.
    static constexpr DWORD NO_COUNT_MARKER = 87654321;
    static constexpr DWORD OBSERVED_EVENTS = EV_DSR | EV_RLSD | EV_BREAK | EV_ERR | EV_RING;

    explicit c_Port(int traceClass);
    virtual ~c_Port();
    c_Port(const c_Port&) = delete;
    c_Port& operator=(const c_Port&) = delete;

    // Open and close.
    bool OpenPort(CString portName);
    void ClosePort();
    bool ClearAbortRxTx(bool rx, bool tx);

    // Configuration.
    bool ConfigPort(PortSettings& settings);
    bool SetUartConfig(PortSettings& settings);
    void SetHardwareHandshake(bool ctsOut, bool dsrIn, bool dsrOut, int dtrMode, int rtsMode);
    void SetSoftwareHandshake(bool xOut, bool xIn, char xonChar, char xoffChar, WORD xonLimit, WORD xoffLimit,
                              bool contOnXoff);
    bool SetTimeOuts(DWORD rxInterval, DWORD rxTotal, DWORD txTotal);

    // Block transfer. The caller's memory stays valid until its callback has run; a receive buffer
    // holds length + 1 bytes (the received bytes are followed by a 0 byte).
    bool SendBlock(int length, const BYTE* data, c_CallbackBase* callback, bool dleShielding);
    bool RecvBlock(int length, BYTE* buffer, c_CallbackBase* callback);
    bool GetApiBlock(int length, BYTE* buffer);
    bool HandleSendEvent(int value, INT_PTR data);
    bool HandleRecvEvent(int value, INT_PTR data);

    // Control lines and line status.
    bool GetControlLines();
    bool ObserveLineStatus();
    bool HandleLineEvent(int value, INT_PTR data);

    // State, for the dialog and for checks.
    bool IsOpen() const { return Device() != nullptr; }
    bool IsConfigured() const { return m_Configured.load(std::memory_order_acquire); }
    const CString& GetPortName() const { return m_PortName; }
    // Why the last OpenPort could not open the device, for the user: the system's error text,
    // the device path and, where there is one, the fix; or why ConfigPort could not apply the
    // settings, where the driver tells. Empty when both succeeded or there is nothing to tell.
    const CString& GetOpenFailure() const { return m_OpenFailure; }
    // The device that the last OpenPort opened, as the system names it ("/dev/ttyACM0").
    const CString& GetDevicePath() const { return m_DevicePath; }
    // Whether a transfer since the last OpenPort failed because the device went away (an adapter
    // pulled out): what follows is no time-out but the end of the connection.
    bool IsDeviceLost() const { return m_DeviceLost.load(std::memory_order_acquire); }
    const DCB& GetDcb() const { return m_PortConfig.dcb; }
    const COMMTIMEOUTS& GetTimeOuts() const { return m_TimeOuts; }

private:
    // What fetching the result of a signalled operation found.
    enum class Completion
    {
        Done,    // the operation has completed; its count was fetched
        Running, // the operation still runs and will signal again
        Failed,  // the operation failed, or its result cannot be fetched
    };

    void Trace(const char* text, const char* functionName, int type);
    void TraceApiError(const char* text, const char* functionName, DWORD errorCode);
    bool Refuse(const char* text, const char* functionName);
    bool RefuseAndClose(const char* text, const char* functionName);
    HANDLE Device() const { return m_hDevice.load(std::memory_order_acquire); }
    Completion FetchResult(HANDLE device, OVERLAPPED* overlapped, HANDLE event, DWORD* count,
                           const char* errorText, const char* functionName);
    void TraceTransferError(const char* text, const char* functionName, DWORD errorCode);

    HANDLE OpenDevice(CString* path);
    bool StartLineObservation(HANDLE device);
    bool FailOpen();
    void ReportDriverStatistics();

    bool ApplyHandShake(const CString& handShake);
    CString DescribeRefusedSettings(DWORD error) const;

    bool StartRead(BYTE* buffer, DWORD length, const char* functionName);
    bool ContinueReceive();
    void CompleteReceive();
    void CompleteSend(DWORD written);
    void ReportSendResult(DWORD written);
    bool ReportRecvResult(DWORD received);

    void ReportLineEvent(HANDLE device);
    void DescribeLineErrors(HANDLE device, char* text, int* type);

    const BYTE* m_SendData = nullptr;
    BYTE* m_RecvBuffer = nullptr;
    CString m_WorkText;
    std::atomic<bool> m_RecvBusy{false};
    std::atomic<bool> m_SendBusy{false};
    bool m_DleParserEnabled = false;
    c_CallbackBase* m_RecvCallback = nullptr;
    c_CallbackBase* m_SendCallback = nullptr;
    COMMTIMEOUTS m_TimeOuts = {DEFAULT_TIMEOUT, 0, DEFAULT_TIMEOUT, 0, DEFAULT_TIMEOUT};
    int m_BytesToSend = 0;
    int m_BytesToRecv = 0;
    int m_BitRate = 0;
    DWORD m_EventMask = 0;
    DWORD m_RecvStartTime = 0;
    DWORD m_LastRecvTime = 0;
    DWORD m_SendStartTime = 0;
    DWORD m_RecvCount = 0;
    std::atomic<DWORD> m_IllegalRxTotalTimeouts{0};
    std::atomic<DWORD> m_IllegalRxIntervalTimeouts{0};
    std::atomic<DWORD> m_IllegalTxTotalTimeouts{0};
    std::atomic<bool> m_Configured{false};
    CString m_PortName;
    CString m_OpenFailure;
    // Written by OpenPort before the device is published, read while it is open.
    CString m_DevicePath;
    std::atomic<bool> m_DeviceLost{false};
    c_Callback<c_Port> m_RecvHandlerCallback;
    c_Callback<c_Port> m_SendHandlerCallback;
    c_Callback<c_Port> m_LineHandlerCallback;
    HANDLE m_hLineEvent = nullptr;
    HANDLE m_hRecvEvent = nullptr;
    HANDLE m_hSendEvent = nullptr;
    OVERLAPPED m_RecvOverlapped = {};
    OVERLAPPED m_SendOverlapped = {};
    OVERLAPPED m_LineOverlapped = {};
    std::atomic<HANDLE> m_hDevice{nullptr};
    int m_TraceClass;
    COMMCONFIG m_PortConfig = {};
    // ClosePort may be entered from both threads (the dialog's end and a completion callback).
    std::mutex m_CloseMutex;
};

extern c_Port g_Port;
