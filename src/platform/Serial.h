#pragma once
// Serial communications with the Windows names, types, constants and semantics.
//
// A serial device is opened with CreateFileA on "\\.\NAME" or "NAME:" (on POSIX,
// platform/posix/serial/DeviceNames.h has the name rules); ReadFile and WriteFile on it are
// overlapped when it was opened with FILE_FLAG_OVERLAPPED. The time-out rules are those of Windows:
//   read:  ReadIntervalTimeout ms between two bytes after the first one (0 = not used),
//          ReadTotalTimeoutMultiplier * count + ReadTotalTimeoutConstant ms in all (0 = not used);
//          MAXDWORD interval with both totals 0 returns at once with what has arrived;
//          MAXDWORD interval and multiplier with a constant total returns as soon as one byte is
//          there, or after the constant with none.
//   write: WriteTotalTimeoutMultiplier * count + WriteTotalTimeoutConstant ms in all (0 = not used).
// A read or write that ends at its time-out succeeds with the bytes moved so far. An overlapped
// call that completes before it returns (a write the driver takes at once) returns TRUE and sets
// the event too; otherwise it fails with ERROR_IO_PENDING.

#include "platform/Win32Types.h"

#ifndef _WIN32

// ---- Overlapped I/O ----

// Status of an operation that has not completed yet, as Internal holds it.
constexpr ULONG_PTR STATUS_PENDING = 0x00000103;

// Internal: STATUS_PENDING while the operation runs, then its Windows error code (ERROR_SUCCESS
// when it succeeded). InternalHigh: the bytes it moved. Both are published before hEvent is set.
struct OVERLAPPED
{
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;
using LPDWORD = DWORD*;

// With wait FALSE: ERROR_IO_INCOMPLETE while the operation runs. With wait TRUE: waits on hEvent.
// Returns FALSE with the operation's error when it failed; *transferred gets the count in every case
// where the operation has completed.
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait);

// ---- Device control block ----

constexpr DWORD CBR_110 = 110;
constexpr DWORD CBR_300 = 300;
constexpr DWORD CBR_600 = 600;
constexpr DWORD CBR_1200 = 1200;
constexpr DWORD CBR_2400 = 2400;
constexpr DWORD CBR_4800 = 4800;
constexpr DWORD CBR_9600 = 9600;
constexpr DWORD CBR_14400 = 14400;
constexpr DWORD CBR_19200 = 19200;
constexpr DWORD CBR_38400 = 38400;
constexpr DWORD CBR_56000 = 56000;
constexpr DWORD CBR_57600 = 57600;
constexpr DWORD CBR_115200 = 115200;
constexpr DWORD CBR_128000 = 128000;
constexpr DWORD CBR_256000 = 256000;

constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE MARKPARITY = 3;
constexpr BYTE SPACEPARITY = 4;

constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE ONE5STOPBITS = 1;
constexpr BYTE TWOSTOPBITS = 2;

constexpr DWORD DTR_CONTROL_DISABLE = 0x00;
constexpr DWORD DTR_CONTROL_ENABLE = 0x01;
constexpr DWORD DTR_CONTROL_HANDSHAKE = 0x02;

constexpr DWORD RTS_CONTROL_DISABLE = 0x00;
constexpr DWORD RTS_CONTROL_ENABLE = 0x01;
constexpr DWORD RTS_CONTROL_HANDSHAKE = 0x02;
constexpr DWORD RTS_CONTROL_TOGGLE = 0x03;

struct DCB
{
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};
using LPDCB = DCB*;

constexpr DWORD PST_RS232 = 0x00000001;

struct COMMCONFIG
{
    DWORD dwSize;
    WORD wVersion;
    WORD wReserved;
    DCB dcb;
    DWORD dwProviderSubType;
    DWORD dwProviderOffset;
    DWORD dwProviderSize;
    char16_t wcProviderData[1];
};
using LPCOMMCONFIG = COMMCONFIG*;

static_assert(sizeof(DCB) == 28, "DCB has its Windows size");
static_assert(sizeof(COMMCONFIG) == 52, "COMMCONFIG has its Windows size");

// ---- Time-outs ----

struct COMMTIMEOUTS
{
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;

// ---- Status ----

struct COMSTAT
{
    DWORD fCtsHold : 1;
    DWORD fDsrHold : 1;
    DWORD fRlsdHold : 1;
    DWORD fXoffHold : 1;
    DWORD fXoffSent : 1;
    DWORD fEof : 1;
    DWORD fTxim : 1;
    DWORD fReserved : 25;
    DWORD cbInQue;
    DWORD cbOutQue;
};
using LPCOMSTAT = COMSTAT*;

// Error kinds of ClearCommError.
constexpr DWORD CE_RXOVER = 0x0001;
constexpr DWORD CE_OVERRUN = 0x0002;
constexpr DWORD CE_RXPARITY = 0x0004;
constexpr DWORD CE_FRAME = 0x0008;
constexpr DWORD CE_BREAK = 0x0010;
constexpr DWORD CE_TXFULL = 0x0100;
constexpr DWORD CE_PTO = 0x0200;
constexpr DWORD CE_IOE = 0x0400;
constexpr DWORD CE_DNS = 0x0800;
constexpr DWORD CE_OOP = 0x1000;
constexpr DWORD CE_MODE = 0x8000;

// Modem input lines of GetCommModemStatus.
constexpr DWORD MS_CTS_ON = 0x0010;
constexpr DWORD MS_DSR_ON = 0x0020;
constexpr DWORD MS_RING_ON = 0x0040;
constexpr DWORD MS_RLSD_ON = 0x0080;

// Events of SetCommMask and WaitCommEvent.
constexpr DWORD EV_RXCHAR = 0x0001;
constexpr DWORD EV_RXFLAG = 0x0002;
constexpr DWORD EV_TXEMPTY = 0x0004;
constexpr DWORD EV_CTS = 0x0008;
constexpr DWORD EV_DSR = 0x0010;
constexpr DWORD EV_RLSD = 0x0020;
constexpr DWORD EV_BREAK = 0x0040;
constexpr DWORD EV_ERR = 0x0080;
constexpr DWORD EV_RING = 0x0100;

// Flags of PurgeComm.
constexpr DWORD PURGE_TXABORT = 0x0001;
constexpr DWORD PURGE_RXABORT = 0x0002;
constexpr DWORD PURGE_TXCLEAR = 0x0004;
constexpr DWORD PURGE_RXCLEAR = 0x0008;

// ---- Functions ----

// *size is the size of the caller's record on entry and the size used on return.
BOOL GetCommConfig(HANDLE device, LPCOMMCONFIG config, LPDWORD size);
// Applies the DCB. A bit rate or byte size the driver does not take fails (ERROR_INVALID_PARAMETER).
BOOL SetCommConfig(HANDLE device, LPCOMMCONFIG config, DWORD size);
// The queues of the tty driver have fixed sizes; the request is accepted.
BOOL SetupComm(HANDLE device, DWORD inQueue, DWORD outQueue);
BOOL SetCommTimeouts(HANDLE device, LPCOMMTIMEOUTS timeouts);
BOOL GetCommTimeouts(HANDLE device, LPCOMMTIMEOUTS timeouts);
// Completes a pending WaitCommEvent with the mask 0, as Windows does.
BOOL SetCommMask(HANDLE device, DWORD eventMask);
// Reports the events of the mask that occurred since the last wait or SetCommMask. EV_CTS, EV_DSR,
// EV_RLSD, EV_RING, EV_BREAK and EV_ERR come where the driver reports modem changes and counts line
// errors (real UARTs, most USB adapters); elsewhere (a pseudo-terminal) the wait stays pending until
// SetCommMask or CloseHandle. EV_RXCHAR, EV_RXFLAG and EV_TXEMPTY are never reported. A device that
// went away (hang-up, adapter pulled) fails every pending operation, and every later one, with
// ERROR_DEVICE_NOT_CONNECTED.
BOOL WaitCommEvent(HANDLE device, LPDWORD eventMask, LPOVERLAPPED overlapped);
// MS_*_ON bits; a device without modem lines (a pseudo-terminal) reports all lines off.
BOOL GetCommModemStatus(HANDLE device, LPDWORD modemStatus);
// The CE_ kinds counted since the last call, and the queue levels; either pointer may be null.
BOOL ClearCommError(HANDLE device, LPDWORD errors, LPCOMSTAT status);
// TXABORT/RXABORT end pending writes/reads with ERROR_OPERATION_ABORTED; TXCLEAR/RXCLEAR empty the
// driver's queues. A pending WaitCommEvent is not touched, as on Windows.
BOOL PurgeComm(HANDLE device, DWORD flags);

#endif // _WIN32

// ---- Extension: what stands behind a port that cannot be opened ----

// Where CreateFileA looks for the device of the port name (the NAME of "\\.\NAME" or "NAME:"),
// for telling the user why it cannot be opened.
struct SERIAL_DEVICE_INFO
{
    char Path[260];     // the device path; where it would be when there is no such device
    BOOL Exists;        // the device is there
    BOOL AccessDenied;  // this user may not open it for reading and writing
    char Group[64];     // the group that owns the device; empty when it cannot be told
    BOOL IsOwnTerminal; // the terminal of this program's own user, which is never a port
};
BOOL GetSerialDeviceInfo(LPCSTR portName, SERIAL_DEVICE_INFO* info);
