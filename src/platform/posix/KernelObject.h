#pragma once
// One table of kernel-like objects (files, events, threads, serial devices) behind HANDLE values.

#include "platform/Handles.h"

#include <atomic>
#include <memory>

struct OVERLAPPED;

// Base of every object a HANDLE can name. Subclasses override what they support;
// the defaults refuse with ERROR_INVALID_HANDLE, as Windows does for the wrong kind of handle.
class KernelObject
{
public:
    virtual ~KernelObject() = default;

    // Called once by CloseHandle after the handle left the table. Pending operations must end here.
    virtual void Close() {}

    // A file descriptor that poll() reports readable while the object is signalled, or -1 when the
    // object cannot be waited on.
    virtual int WaitDescriptor() const { return -1; }
    // True once the object was closed; a wait that includes it fails.
    bool IsClosed() const;

    virtual BOOL Read(void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped);
    virtual BOOL Write(const void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped);

private:
    friend BOOL CloseHandle(HANDLE handle);
    std::atomic<bool> m_Closed{false};
};

// Enters the object into the table and returns its new handle (never reused).
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null (last error ERROR_INVALID_HANDLE) when the handle names none.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

template <class T> std::shared_ptr<T> LookupHandleAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
