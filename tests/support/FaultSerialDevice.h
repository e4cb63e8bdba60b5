#pragma once
// A serial device whose completions a test scripts, for the driver behaviour that real drivers
// show only on bad days: a send that ends early with nothing sent, a read that comes back short
// before its interval time-out, a read that ends early with nothing, a write that delivers no
// count, line events with given error kinds and queue levels, a result that cannot be fetched.
//
// A test makes one under a name; while it lives, CreateFileA on "\\.\NAME" or "NAME:" (any case)
// opens it instead of a /dev device. Open is exclusive like a real port. Scripted steps are
// consumed in order, one per operation of their kind; they may be given before or while the
// operation is pending. A step's delay counts from when the operation started or the step was
// given, whichever is later. Without a step, a read or a WaitCommEvent stays pending (a silent
// line) and a write completes in full at once (unless writes are held). PurgeComm and CloseHandle
// abort pending operations as on the real device.

#include "platform/Serial.h"

#include <memory>
#include <string>
#include <vector>

// The calls a test can make fail at their start.
enum class SerialCall
{
    GetCommConfig,
    SetCommConfig,
    SetupComm,
    SetCommTimeouts,
    SetCommMask,
    WaitCommEvent,
    GetCommModemStatus,
    ClearCommError,
    PurgeComm,
    ReadFile,
    WriteFile,
    GetOverlappedResult,
};

// How the next read completes.
struct ScriptedRead
{
    std::string Data;                  // the bytes delivered (cut to the count asked for); empty: none
    DWORD DelayMs = 0;                 // completes this long after it started
    DWORD Error = ERROR_SUCCESS;       // the operation's own status
    DWORD ResultError = ERROR_SUCCESS; // GetOverlappedResult on it fails with this error instead
};

// How the next write completes.
struct ScriptedWrite
{
    DWORD Count = MAXDWORD; // bytes reported written; MAXDWORD: all of them
    DWORD DelayMs = 0;
    DWORD Error = ERROR_SUCCESS;
    DWORD ResultError = ERROR_SUCCESS;
    bool DeliversCount = true; // false: GetOverlappedResult succeeds but leaves the count untouched
};

// How the next WaitCommEvent completes, and the state the line shows from then on.
struct ScriptedLineEvent
{
    DWORD Mask = 0;      // the events reported (not filtered by SetCommMask)
    DWORD Errors = 0;    // CE_ kinds that the next ClearCommError reports (and clears)
    DWORD InQueue = 0;   // COMSTAT cbInQue from then on
    DWORD OutQueue = 0;  // COMSTAT cbOutQue from then on
    DWORD HoldFlags = 0; // COMSTAT flags from then on: the Hold* constants below, or-ed
    DWORD DelayMs = 0;
    // WaitCommEvent completes before it returns (returns TRUE) when this step is first in line as
    // it is called; given while a wait is pending, the step completes that wait as usual.
    bool AtOnce = false;
    DWORD ResultError = ERROR_SUCCESS;
};

constexpr DWORD HoldCts = 0x01;
constexpr DWORD HoldXoffReceived = 0x02;
constexpr DWORD HoldXoffSent = 0x04;
constexpr DWORD HoldTxim = 0x08;

// One read or write the device was asked for, as ReadFile or WriteFile gave it.
struct SerialRequest
{
    const void* Buffer;
    DWORD Count;
};

class FaultSerialLine;

class FaultSerialDevice
{
public:
    // Registers the device under name (compared without regard to case). Throws
    // std::invalid_argument when a device of that name exists already.
    explicit FaultSerialDevice(const std::string& name);
    // Unregisters it; an open handle stays usable until closed, with the script it had.
    ~FaultSerialDevice();
    FaultSerialDevice(const FaultSerialDevice&) = delete;
    FaultSerialDevice& operator=(const FaultSerialDevice&) = delete;

    void ScriptRead(const ScriptedRead& step);
    void ScriptWrite(const ScriptedWrite& step);
    void ScriptLineEvent(const ScriptedLineEvent& step);
    // Writes without a scripted step stay pending (true) or complete in full at once (false).
    void HoldWrites(bool hold);
    // The next `times` calls of that kind fail at their start with error.
    void FailCall(SerialCall call, DWORD error, unsigned times = 1);
    // MS_*_ON bits that GetCommModemStatus reports.
    void SetModemStatus(DWORD status);

    bool IsOpen() const;
    // Every ReadFile and WriteFile since the device was made, in order.
    std::vector<SerialRequest> Reads() const;
    std::vector<SerialRequest> Writes() const;
    // All bytes that writes took, in order.
    std::string Written() const;
    // The flags of every PurgeComm, in order.
    std::vector<DWORD> Purges() const;
    // What the port set last (the device's defaults until it did).
    DCB State() const;
    COMMTIMEOUTS Timeouts() const;
    DWORD EventMask() const;
    DWORD InQueueRequest() const;
    DWORD OutQueueRequest() const;

    // Wait (without polling) until a read, a write or a WaitCommEvent is pending, or until
    // timeoutMs passed; true when it is.
    bool WaitForPendingRead(DWORD timeoutMs = 5000) const;
    bool WaitForPendingWrite(DWORD timeoutMs = 5000) const;
    bool WaitForPendingLineWait(DWORD timeoutMs = 5000) const;

private:
    std::shared_ptr<FaultSerialLine> m_Line;
};
