// Line settings from their text form into the DCB, and the time-outs.
#include "platform/Errors.h"
#include "port/c_Port.h"

#include <cstdlib>

namespace
{
// Turns the textual settings of a PortSettings into fields of m_PortConfig.dcb and hands them to
// the driver. ConfigPort applies the handshake first, then bit rate, data bits, stop bits and
// parity, and ends with a single SetCommConfig call. Until that call only memory has changed, so
// an unknown name leaves the driver's settings and the open port as they were. OpenPort must have
// run before, because its GetCommConfig fills the DCB fields that are not set here. SetTimeOuts
// works apart from this and keeps its values in m_TimeOuts, against which the receive code
// measures the driver.
struct HandShakeRow
{
    const char* name;
    bool ctsOut;
    int rtsMode;
    // With xOut a received XOFF stops sending; with xIn the driver itself sends XOFF and XON as
    // its input buffer fills and empties.
    bool xOut;
    bool xIn;
};

// Searched in this order.
const HandShakeRow HAND_SHAKES[] = {
    {"CTS", true, RTS_CONTROL_ENABLE, false, false},
    {"RTS", false, RTS_CONTROL_HANDSHAKE, false, false},
    {"SOFTTOMODEM", false, RTS_CONTROL_ENABLE, true, false},
    {"SOFTTOPC", false, RTS_CONTROL_ENABLE, false, true},
    {"SOFTBIDIR", false, RTS_CONTROL_ENABLE, true, true},
    {"RTS+CTS", true, RTS_CONTROL_HANDSHAKE, false, false},
    {"OFF", false, RTS_CONTROL_ENABLE, false, false},
};

struct NamedValue
{
    const char* name;
    BYTE value;
};

const NamedValue STOP_BITS[] = {{"1", ONESTOPBIT}, {"1.5", ONE5STOPBITS}, {"2", TWOSTOPBITS}};
const NamedValue PARITIES[] = {{"NONE", NOPARITY},
                               {"ODD", ODDPARITY},
                               {"EVEN", EVENPARITY},
                               {"MARK", MARKPARITY},
                               {"SPACE", SPACEPARITY}};

// The result points into the static table and stays valid after the call; nullptr means an unknown
// text. The whole text has to match: "1.5" finds ONE5STOPBITS, "1.50" finds nothing.
template <size_t N> const NamedValue* FindNamed(const NamedValue (&table)[N], const CString& name)
{
    for (const NamedValue& row : table)
    {
        if (name == row.name)
            return &row;
    }
    return nullptr;
}

// Both arrays are indexed by the DCB control mode, so their order is fixed: 0 is DISABLE, 1
// ENABLE, 2 HANDSHAKE. RTS_CONTROL_ENABLE therefore gives ", RTS AlwaysON".
const char* const DTR_TEXTS[] = {", DTR AlwaysOFF", ", DTR AlwaysON", ", DTR Handshake"};
const char* const RTS_TEXTS[] = {", RTS AlwaysOFF", ", RTS AlwaysON", ", RTS Handshake"};

// Modes without a text (RTS toggle) add nothing.
const char* ModeText(const char* const (&texts)[3], int mode)
{
    return mode >= 0 && mode < 3 ? texts[mode] : "";
}
} // namespace

// An unknown name returns false with the port still open, whereas a refusal by the driver closes
// it.
bool c_Port::ConfigPort(PortSettings& settings)
{
    const HANDLE device = Device();
    if (device == nullptr)
        return Refuse("Der Port ist nicht geöffnet !", "ConfigPort");
    CString handShake = settings.HandShake;
    handShake.MakeUpper();
    if (!ApplyHandShake(handShake))
        return false;
    if (!SetUartConfig(settings))
        return false;
    if (!SetCommConfig(device, &m_PortConfig, COMM_CONFIG_SIZE))
    {
        // Fetched before anything else runs, since tracing or closing may overwrite the thread's
        // last error.
        const DWORD error = GetLastError();
        TraceApiError("Der Port Status konnte nicht gesetzt werden.", "ConfigPort", error);
        // ClosePort leaves this text alone, so the caller can still read the reason afterwards;
        // the next OpenPort empties it.
        m_OpenFailure = DescribeRefusedSettings(error);
        ClosePort();
        return false;
    }
    // RecvBlock refuses to start until this is set, and OpenPort resets it, so each opening needs
    // its own ConfigPort.
    m_Configured.store(true, std::memory_order_release);
    return true;
}

// Every serial driver takes 8 data bits: what it refuses of such a line is its bit rate.
CString c_Port::DescribeRefusedSettings(DWORD error) const
{
    if (error != ERROR_INVALID_PARAMETER || m_PortConfig.dcb.ByteSize != 8)
        return CString();
    CString reason;
    reason.Format("The serial driver of %s does not take %d bit/s.", static_cast<const char*>(m_DevicePath),
                  m_BitRate);
    return reason;
}

// Expects the name in upper case, as the table has it. The lookup comes before any change, so an
// unknown name leaves the DCB untouched.
bool c_Port::ApplyHandShake(const CString& handShake)
{
    const HandShakeRow* found = nullptr;
    for (const HandShakeRow& row : HAND_SHAKES)
    {
        if (handShake == row.name)
        {
            found = &row;
            break;
        }
    }
    if (found == nullptr)
    {
        m_WorkText = "Illegaler Parameter : " + handShake;
        Trace(m_WorkText, "ConfigPort", TRACE_INI_ERROR);
        return false;
    }
    // Traced before the two setters run, because each of them overwrites m_WorkText with its own
    // text.
    m_WorkText = "Handshake : " + handShake;
    Trace(m_WorkText, "ConfigPort", TRACE_OUTPUT);
    SetSoftwareHandshake(found->xOut, found->xIn, 17, 19, 80, 200, true);
    // DSR is ignored and DTR stays on for every row; only CTS and RTS depend on the handshake.
    // "RTS+CTS" gives ctsOut true and RTS_CONTROL_HANDSHAKE.
    SetHardwareHandshake(found->ctsOut, false, false, DTR_CONTROL_ENABLE, found->rtsMode);
    return true;
}

bool c_Port::SetUartConfig(PortSettings& settings)
{
    DCB& dcb = m_PortConfig.dcb;
    // atoi yields 0 for text without a leading number. The value is also kept as a member for
    // DescribeRefusedSettings.
    m_BitRate = std::atoi(settings.Bitrate);
    dcb.BaudRate = static_cast<DWORD>(m_BitRate);
    dcb.ByteSize = static_cast<BYTE>(std::atoi(settings.ByteSize));
    // Switches the checking of received parity on or off, independently of the parity kind chosen
    // below.
    dcb.fParity = settings.CheckParity;
    dcb.fAbortOnError = settings.AbortOnError;

    const NamedValue* stopBits = FindNamed(STOP_BITS, settings.StopBits);
    if (stopBits == nullptr)
    {
        m_WorkText = "Setzen auf \"" + settings.StopBits + "\" Stopbits nicht möglich !";
        Trace(m_WorkText, "SetUartConfig", TRACE_INI_ERROR);
        return false;
    }
    dcb.StopBits = stopBits->value;

    CString parityName = settings.Parity;
    parityName.MakeUpper();
    const NamedValue* parity = FindNamed(PARITIES, parityName);
    if (parity == nullptr)
    {
        m_WorkText = "Setzen auf Parität \"" + parityName + "\" nicht möglich !";
        Trace(m_WorkText, "SetUartConfig", TRACE_INI_ERROR);
        return false;
    }
    dcb.Parity = parity->value;

    m_WorkText.Format("BitRate %d, Multiplier %d, ByteSize %d, StopBits %s, Parity %s, CheckParity %s, "
                      "AbortOnError %s",
                      m_BitRate, 1, dcb.ByteSize, static_cast<const char*>(settings.StopBits),
                      static_cast<const char*>(settings.Parity), g_System.BoolText(settings.CheckParity),
                      g_System.BoolText(settings.AbortOnError));
    Trace(m_WorkText, "SetUartConfig", TRACE_OUTPUT);
    return true;
}

void c_Port::SetHardwareHandshake(bool ctsOut, bool dsrIn, bool dsrOut, int dtrMode, int rtsMode)
{
    DCB& dcb = m_PortConfig.dcb;
    dcb.fOutxCtsFlow = ctsOut;
    dcb.fDsrSensitivity = dsrIn;
    dcb.fOutxDsrFlow = dsrOut;
    // The DCB field is two bits wide, so the mask keeps modes 0 to 3 unchanged.
    dcb.fDtrControl = static_cast<DWORD>(dtrMode) & 3;
    dcb.fRtsControl = static_cast<DWORD>(rtsMode) & 3;
    m_WorkText = CString("CTSout ") + g_System.BoolText(ctsOut) + ", DSRout " + g_System.BoolText(dsrOut) +
                 ", DSRin " + g_System.BoolText(dsrIn) + ModeText(DTR_TEXTS, dtrMode) +
                 ModeText(RTS_TEXTS, rtsMode);
    Trace(m_WorkText, "SetHardwareHandshake", TRACE_OUTPUT);
}

void c_Port::SetSoftwareHandshake(bool xOut, bool xIn, char xonChar, char xoffChar, WORD xonLimit,
                                  WORD xoffLimit, bool contOnXoff)
{
    DCB& dcb = m_PortConfig.dcb;
    dcb.fOutX = xOut;
    dcb.fInX = xIn;
    dcb.fTXContinueOnXoff = contOnXoff;
    dcb.XonChar = xonChar;
    dcb.XoffChar = xoffChar;
    dcb.XonLim = xonLimit;
    // XoffLim counts free bytes, not waiting ones: with 200, XOFF goes out once less than 200
    // bytes of the input buffer are free. XonLim counts waiting bytes.
    dcb.XoffLim = xoffLimit;
    m_WorkText.Format(
        "X-Out %s, X-In %s, XONchar %d, XOFFchar %d, XON-Limit %d, XOFF-Limit %d, ContOnXOFF %s",
        g_System.BoolText(xOut), g_System.BoolText(xIn), static_cast<signed char>(xonChar),
        static_cast<signed char>(xoffChar), xonLimit, xoffLimit, g_System.BoolText(contOnXoff));
    Trace(m_WorkText, "SetSoftwareHandshake", TRACE_OUTPUT);
}

bool c_Port::SetTimeOuts(DWORD rxInterval, DWORD rxTotal, DWORD txTotal)
{
    const HANDLE device = Device();
    if (device == nullptr)
        return Refuse("Der Port ist nicht geöffnet !", "SetTimeOuts");
    // ReportRecvResult compares elapsed times with these members, so they have to match what the
    // driver was given.
    m_TimeOuts.ReadIntervalTimeout = rxInterval;
    m_TimeOuts.ReadTotalTimeoutConstant = rxTotal;
    m_TimeOuts.WriteTotalTimeoutConstant = txTotal;
    // With both multipliers at zero the total time-outs do not grow with the block length: an
    // rxTotal of 500 means 500 ms for 1 byte or 1000.
    m_TimeOuts.ReadTotalTimeoutMultiplier = 0;
    m_TimeOuts.WriteTotalTimeoutMultiplier = 0;
    char text[TRACE_TEXT_SIZE];
    FormatInto(text, sizeof text, "RxInterval %d, RxTotal %d, TxTotal %d", static_cast<int>(rxInterval),
               static_cast<int>(rxTotal), static_cast<int>(txTotal));
    if (!SetCommTimeouts(device, &m_TimeOuts))
    {
        TraceApiError("Die TimeOuts konnten nicht gesetzt werden.", "SetTimeOuts", 0);
        ClosePort();
        return false;
    }
    Trace(text, "SetTimeOuts", TRACE_OUTPUT);
    return true;
}
