#pragma once
// Manual-reset events and waits on them, as the scheduler and the serial port use them.

#include "platform/Handles.h"

#ifndef _WIN32

// Only manual-reset events exist here; bManualReset FALSE is refused with ERROR_INVALID_PARAMETER.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Waits for any of the objects (waitAll must be FALSE). Returns WAIT_OBJECT_0 + the lowest index
// signalled, WAIT_TIMEOUT, or WAIT_FAILED when a handle is invalid. Closing a handle does not wake a
// wait, as on Windows; a wait that wakes after one of its handles was closed fails too.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

#endif // _WIN32
