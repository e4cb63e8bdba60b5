// The bridge that WineSerialCompat.h describes. Only handles opened here as COM ports are mended;
// every other call passes through unchanged.

#include "WineSerialCompat.h"

#include <windows.h>

#include <cctype>
#include <map>
#include <mutex>
#include <string>

// Wine's own functions, reached through the import slots that --wrap set aside.
#define WINE_COMPAT_REAL(name) extern "C" decltype(&name) __real___imp_##name
// An import slot is a pointer to the function, hence the decltype of its address. With extern "C"
// directly in front, these lines only declare the pointers; the linker supplies them.
WINE_COMPAT_REAL(CreateFileA);
WINE_COMPAT_REAL(CloseHandle);
WINE_COMPAT_REAL(GetCommModemStatus);
WINE_COMPAT_REAL(WaitCommEvent);
WINE_COMPAT_REAL(SetCommMask);
WINE_COMPAT_REAL(GetOverlappedResult);
WINE_COMPAT_REAL(ReadFile);
WINE_COMPAT_REAL(PurgeComm);

namespace
{
// NTSTATUS values of OVERLAPPED::Internal, which GetOverlappedResult turns into the result.
constexpr ULONG_PTR STATUS_SUCCESS_VALUE = 0x00000000;
// Marks an operation as still running; any code that polls the OVERLAPPED relies on it.
constexpr ULONG_PTR STATUS_PENDING_VALUE = 0x00000103;
// GetOverlappedResult reports this one as ERROR_OPERATION_ABORTED.
constexpr ULONG_PTR STATUS_CANCELLED_VALUE = 0xC0000120;

// Decided once for each open port, at its first overlapped wait, and kept until the handle is
// closed.
enum class LineWaits
{
    Unknown,
    Native,   // the driver keeps a wait pending: passed through
    Emulated, // ERROR_NOT_SUPPORTED: kept pending here
};

// Read and changed under OpenPorts::mutex. The mutex handle and the probe's event belong to the
// record and are closed with the port; lineWait, lineMask and read point into the caller's memory
// and are borrowed only while the operation is pending.
struct OpenPort
{
    HANDLE exclusive = nullptr; // the named mutex that keeps a second open out
    LineWaits lineWaits = LineWaits::Unknown;
    // Not null exactly while an emulated wait is pending, which also makes it the test for a
    // second wait.
    OVERLAPPED* lineWait = nullptr;
    DWORD* lineMask = nullptr;
    // The latest read that was left pending, kept so that CompatPurgeComm can cancel it.
    OVERLAPPED* read = nullptr;
    OVERLAPPED probe = {}; // the first wait's, which Wine may still write to after refusing it
};

struct OpenPorts
{
    std::mutex mutex;
    // A map's nodes stay at their address when others come and go, which the probe needs while the
    // driver holds a pointer to it.
    std::map<HANDLE, OpenPort> byHandle;
};

// Made at the first call and never destroyed: handles are opened while static objects are built
// and closed after they are gone.
OpenPorts& Ports()
{
    static OpenPorts* ports = new OpenPorts;
    return *ports;
}

// "COM5" for "\\.\COM5", "\\.\com5" and "COM5:"; empty for any other name.
std::string PortName(const char* path)
{
    std::string name = path != nullptr ? path : "";
    if (name.starts_with("\\\\.\\"))
        name.erase(0, 4);
    else if (name.ends_with(":"))
        name.pop_back();
    else
        return {};
    // Upper case gives "com5" and "COM5" the same mutex name. The cast to unsigned char is needed
    // because toupper is undefined for negative values.
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!name.starts_with("COM") || name.size() == 3)
        return {};
    return name;
}

// The result is stored before the event is set, since a waiting thread may read it as soon as it
// wakes.
void Complete(OVERLAPPED* overlapped, ULONG_PTR status)
{
    overlapped->InternalHigh = 0;
    overlapped->Internal = status;
    SetEvent(overlapped->hEvent);
}

HANDLE WINAPI CompatCreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE templateFile)
{
    const std::string name = PortName(path);
    if (name.empty())
        return __real___imp_CreateFileA(path, access, share, security, disposition, flags, templateFile);
    const std::string mutexName = "EpromBurnerWineCompat-" + name;
    // Nobody waits for this mutex or owns it; that the name exists is what marks the port as open,
    // in other processes too.
    const HANDLE exclusive = CreateMutexA(nullptr, FALSE, mutexName.c_str());
    if (exclusive == nullptr)
        return INVALID_HANDLE_VALUE;
    // CreateMutexA also succeeds for an existing name and tells the difference only through the
    // last error, so nothing may come between the two calls.
    if (GetLastError() == ERROR_ALREADY_EXISTS)
    {
        // Closed at once, or the refused open would keep the name alive after the first holder has
        // closed the port.
        __real___imp_CloseHandle(exclusive);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE device =
        __real___imp_CreateFileA(path, access, share, security, disposition, flags, templateFile);
    if (device == INVALID_HANDLE_VALUE)
    {
        // Saved because closing the mutex may overwrite the error that the caller is to see.
        const DWORD error = GetLastError();
        __real___imp_CloseHandle(exclusive);
        SetLastError(error);
        return device;
    }
    std::lock_guard lock(Ports().mutex);
    Ports().byHandle[device] = OpenPort{exclusive};
    return device;
}

BOOL WINAPI CompatCloseHandle(HANDLE handle)
{
    HANDLE exclusive = nullptr;
    HANDLE probeEvent = nullptr;
    {
        std::lock_guard lock(Ports().mutex);
        const auto port = Ports().byHandle.find(handle);
        if (port != Ports().byHandle.end())
        {
            // Wakes a thread that still waits for a line event; after the record is gone nothing
            // else could complete it.
            if (port->second.lineWait != nullptr)
                Complete(port->second.lineWait, STATUS_CANCELLED_VALUE);
            exclusive = port->second.exclusive;
            probeEvent = port->second.probe.hEvent;
            // Erased before the handle is closed: the system may give the same value to a new open
            // at once, and that port's record must not be the one removed.
            Ports().byHandle.erase(port);
        }
    }
    // The device goes first and the mutex after it, so that no new open is let in while the old
    // one still exists.
    const BOOL closed = __real___imp_CloseHandle(handle);
    for (HANDLE owned : {exclusive, probeEvent})
    {
        if (owned != nullptr)
            __real___imp_CloseHandle(owned);
    }
    return closed;
}

BOOL WINAPI CompatGetCommModemStatus(HANDLE device, LPDWORD status)
{
    if (__real___imp_GetCommModemStatus(device, status))
        return TRUE;
    // Other errors, such as an invalid handle, still reach the caller.
    if (GetLastError() != ERROR_NOT_SUPPORTED || status == nullptr)
        return FALSE;
    *status = 0;
    return TRUE;
}

// Wine answers ERROR_NOT_SUPPORTED and then writes into the OVERLAPPED all the same: the first
// wait on a port is therefore tried on an OVERLAPPED that the port's record keeps, and only a
// driver that keeps it pending gets the caller's.
LineWaits ProbeLineWaits(HANDLE device, OVERLAPPED& probe)
{
    probe.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (probe.hEvent == nullptr)
        return LineWaits::Native;
    DWORD mask = 0;
    if (__real___imp_WaitCommEvent(device, &mask, &probe))
        return LineWaits::Native;
    const DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING)
    {
        // The driver holds pointers to the local mask and to the probe. Cancelling only asks for
        // the end, so the wait makes sure that it has finished before mask goes out of scope.
        CancelIoEx(device, &probe);
        WaitForSingleObject(probe.hEvent, INFINITE);
    }
    return error == ERROR_NOT_SUPPORTED ? LineWaits::Emulated : LineWaits::Native;
}

BOOL WINAPI CompatWaitCommEvent(HANDLE device, LPDWORD mask, LPOVERLAPPED overlapped)
{
    // Waits without an OVERLAPPED, and handles that are no known port, keep this value and pass
    // through.
    LineWaits kind = LineWaits::Native;
    if (overlapped != nullptr)
    {
        std::lock_guard lock(Ports().mutex);
        const auto port = Ports().byHandle.find(device);
        if (port != Ports().byHandle.end())
        {
            // Probed under the lock, so two threads cannot both make the first wait.
            if (port->second.lineWaits == LineWaits::Unknown)
                port->second.lineWaits = ProbeLineWaits(device, port->second.probe);
            kind = port->second.lineWaits;
        }
    }
    // Called with the lock released, because a wait without an OVERLAPPED may block for as long as
    // no event comes.
    if (kind == LineWaits::Native)
        return __real___imp_WaitCommEvent(device, mask, overlapped);
    std::lock_guard lock(Ports().mutex);
    // Looked up again, as the port may have been closed while the lock was free. A port takes one
    // pending wait at a time; a second is refused.
    const auto port = Ports().byHandle.find(device);
    if (port == Ports().byHandle.end() || port->second.lineWait != nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Event, status and record are set under one lock, so CompatSetCommMask cannot complete a wait
    // that is only half prepared.
    ResetEvent(overlapped->hEvent);
    overlapped->Internal = STATUS_PENDING_VALUE;
    port->second.lineWait = overlapped;
    port->second.lineMask = mask;
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

BOOL WINAPI CompatSetCommMask(HANDLE device, DWORD eventMask)
{
    if (!__real___imp_SetCommMask(device, eventMask))
        return FALSE;
    std::lock_guard lock(Ports().mutex);
    const auto port = Ports().byHandle.find(device);
    if (port != Ports().byHandle.end() && port->second.lineWait != nullptr)
    {
        // The mask 0 tells the waiter that no event occurred. It is written before Complete sets
        // the event.
        if (port->second.lineMask != nullptr)
            *port->second.lineMask = 0;
        Complete(port->second.lineWait, STATUS_SUCCESS_VALUE);
        // Forgotten once completed: the caller may now reuse or free the OVERLAPPED, and the next
        // wait finds the place empty.
        port->second.lineWait = nullptr;
        port->second.lineMask = nullptr;
    }
    return TRUE;
}

BOOL WINAPI CompatReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped)
{
    const BOOL ok = __real___imp_ReadFile(file, buffer, count, done, overlapped);
    if (ok || overlapped == nullptr || GetLastError() != ERROR_IO_PENDING)
        return ok;
    std::lock_guard lock(Ports().mutex);
    const auto port = Ports().byHandle.find(file);
    if (port != Ports().byHandle.end())
        port->second.read = overlapped;
    // The lock and the lookup may have changed the last error, and the caller tells a pending read
    // from a failed one by it.
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

BOOL WINAPI CompatGetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait)
{
    // Called without the lock: with wait set it can block until the read ends, and CompatPurgeComm
    // needs the lock to end it.
    const BOOL ok = __real___imp_GetOverlappedResult(file, overlapped, transferred, wait);
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    bool port = false;
    {
        std::lock_guard lock(Ports().mutex);
        const auto found = Ports().byHandle.find(file);
        port = found != Ports().byHandle.end();
        // ERROR_IO_INCOMPLETE means that the read is still running and stays known. Any other
        // outcome ends it, so a later purge must not cancel it.
        if (port && error != ERROR_IO_INCOMPLETE && found->second.read == overlapped)
            found->second.read = nullptr;
    }
    if (ok || !port || error != ERROR_TIMEOUT)
    {
        SetLastError(error);
        return ok;
    }
    // The count comes from the OVERLAPPED itself: a read that timed out with nothing received
    // gives TRUE and 0.
    if (transferred != nullptr)
        *transferred = static_cast<DWORD>(overlapped->InternalHigh);
    return TRUE;
}

BOOL WINAPI CompatPurgeComm(HANDLE device, DWORD flags)
{
    if (!__real___imp_PurgeComm(device, flags))
        return FALSE;
    // The other flags empty buffers or concern writing, and leave a pending read alone.
    if ((flags & PURGE_RXABORT) == 0)
        return TRUE;
    std::lock_guard lock(Ports().mutex);
    const auto port = Ports().byHandle.find(device);
    if (port != Ports().byHandle.end() && port->second.read != nullptr)
    {
        // Names the one OVERLAPPED, so a write pending on the same handle goes on.
        CancelIoEx(device, port->second.read);
        port->second.read = nullptr;
    }
    return TRUE;
}
} // namespace

// The import slots that the program's calls go through under --wrap.
#define WINE_COMPAT_SLOT(name)                                                                               \
    extern "C" decltype(&name) __wrap___imp_##name;                                                          \
    decltype(&name) __wrap___imp_##name = &Compat##name
// The slots start with constant addresses and are therefore valid before any constructor of a
// static object runs. Each name needs its WINE_COMPAT_REAL line, a Compat function of the same
// signature and the linker's --wrap option.
WINE_COMPAT_SLOT(CreateFileA);
WINE_COMPAT_SLOT(CloseHandle);
WINE_COMPAT_SLOT(GetCommModemStatus);
WINE_COMPAT_SLOT(WaitCommEvent);
WINE_COMPAT_SLOT(SetCommMask);
WINE_COMPAT_SLOT(GetOverlappedResult);
WINE_COMPAT_SLOT(ReadFile);
WINE_COMPAT_SLOT(PurgeComm);
