#pragma once
// What every serial device behind a HANDLE offers; the comm functions of platform/Serial.h check
// their arguments and the handle, then call these.

#include "platform/Handles.h"
#include "platform/Serial.h"
#include "platform/posix/KernelObject.h"

class SerialPortObject : public KernelObject
{
public:
    virtual BOOL GetState(DCB& state) = 0;
    virtual BOOL SetState(const DCB& state) = 0;
    virtual BOOL Setup(DWORD inQueue, DWORD outQueue) = 0;
    virtual BOOL SetTimeouts(const COMMTIMEOUTS& timeouts) = 0;
    virtual BOOL GetTimeouts(COMMTIMEOUTS& timeouts) = 0;
    virtual BOOL SetMask(DWORD eventMask) = 0;
    virtual BOOL WaitEvent(DWORD* eventMask, OVERLAPPED* overlapped) = 0;
    virtual BOOL GetModemStatus(DWORD& status) = 0;
    virtual BOOL ClearError(DWORD* errors, COMSTAT* status) = 0;
    virtual BOOL Purge(DWORD flags) = 0;
    // The result of an operation this device completed (or is running) on overlapped.
    virtual BOOL OverlappedResult(OVERLAPPED* overlapped, DWORD* transferred, BOOL wait);
};
