// The comm functions of platform/Serial.h: argument and handle checks, then the device's own.
#include "platform/Errors.h"
#include "platform/Serial.h"
#include "platform/posix/KernelObject.h"
#include "platform/posix/serial/OverlappedCompletion.h"
#include "platform/posix/serial/SerialPortObject.h"

#include <cstring>

namespace
{
// Sets the last error itself, so a caller that gets null only has to return FALSE.
std::shared_ptr<SerialPortObject> DeviceOf(HANDLE handle)
{
    auto device = LookupHandleAs<SerialPortObject>(handle);
    if (!device)
        SetLastError(ERROR_INVALID_HANDLE);
    return device;
}

BOOL InvalidParameter()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// The part of COMMCONFIG up to and with the DCB is what a caller must provide.
constexpr DWORD minimumConfigSize = offsetof(COMMCONFIG, dwProviderSubType);
} // namespace

// The default needs nothing from the device, since status and count are both in the OVERLAPPED. It
// is virtual, so a device can answer in its own way.
BOOL SerialPortObject::OverlappedResult(OVERLAPPED* overlapped, DWORD* transferred, BOOL wait)
{
    return ResultOfOverlapped(*overlapped, transferred, wait);
}

BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait)
{
    if (overlapped == nullptr)
        return InvalidParameter();
    auto object = LookupHandle(file);
    if (!object)
        return FALSE;
    // A serial port answers through its virtual method; for an object of another kind the
    // OVERLAPPED alone decides.
    if (auto device = std::dynamic_pointer_cast<SerialPortObject>(object))
        return device->OverlappedResult(overlapped, transferred, wait);
    return ResultOfOverlapped(*overlapped, transferred, wait);
}

BOOL GetCommConfig(HANDLE device, LPCOMMCONFIG config, LPDWORD size)
{
    if (size == nullptr)
        return InvalidParameter();
    // A null config or a short size is a size query: the call fails but leaves the needed size in
    // *size, so the caller can allocate and call again. This comes before the handle check and so
    // does not depend on the handle.
    if (config == nullptr || *size < sizeof(COMMCONFIG))
    {
        *size = sizeof(COMMCONFIG);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto serial = DeviceOf(device);
    if (!serial)
        return FALSE;
    // Built in a local first, so that a failing GetState leaves the caller's config and size as
    // they were.
    COMMCONFIG result{};
    if (!serial->GetState(result.dcb))
        return FALSE;
    result.dwSize = sizeof(COMMCONFIG);
    result.wVersion = 1;
    result.dwProviderSubType = PST_RS232;
    std::memcpy(config, &result, sizeof result);
    *size = sizeof(COMMCONFIG);
    return TRUE;
}

// Only the DCB is used. The size need only reach the end of that part, and dwSize, wVersion and
// the provider fields of config are not looked at.
BOOL SetCommConfig(HANDLE device, LPCOMMCONFIG config, DWORD size)
{
    if (config == nullptr || size < minimumConfigSize)
        return InvalidParameter();
    auto serial = DeviceOf(device);
    return serial ? serial->SetState(config->dcb) : FALSE;
}

BOOL SetupComm(HANDLE device, DWORD inQueue, DWORD outQueue)
{
    auto serial = DeviceOf(device);
    return serial ? serial->Setup(inQueue, outQueue) : FALSE;
}

BOOL SetCommTimeouts(HANDLE device, LPCOMMTIMEOUTS timeouts)
{
    if (timeouts == nullptr)
        return InvalidParameter();
    auto serial = DeviceOf(device);
    return serial ? serial->SetTimeouts(*timeouts) : FALSE;
}

BOOL GetCommTimeouts(HANDLE device, LPCOMMTIMEOUTS timeouts)
{
    if (timeouts == nullptr)
        return InvalidParameter();
    auto serial = DeviceOf(device);
    return serial ? serial->GetTimeouts(*timeouts) : FALSE;
}

BOOL SetCommMask(HANDLE device, DWORD eventMask)
{
    auto serial = DeviceOf(device);
    return serial ? serial->SetMask(eventMask) : FALSE;
}

BOOL WaitCommEvent(HANDLE device, LPDWORD eventMask, LPOVERLAPPED overlapped)
{
    if (eventMask == nullptr)
        return InvalidParameter();
    auto serial = DeviceOf(device);
    if (!serial)
        return FALSE;
    if (overlapped != nullptr)
        return serial->WaitEvent(eventMask, overlapped);
    // The events arrive through eventMask, not as a byte count, hence the null. In the overlapped
    // case above, the device may write to eventMask after this call has returned, so the caller
    // must keep it alive until the operation completes.
    return RunBlocking(nullptr, [&](OVERLAPPED* own) { return serial->WaitEvent(eventMask, own); });
}

BOOL GetCommModemStatus(HANDLE device, LPDWORD modemStatus)
{
    if (modemStatus == nullptr)
        return InvalidParameter();
    auto serial = DeviceOf(device);
    return serial ? serial->GetModemStatus(*modemStatus) : FALSE;
}

// Both pointers go on unchecked because either may be null: TermiosDevice then skips that output
// but still clears the errors it has gathered.
BOOL ClearCommError(HANDLE device, LPDWORD errors, LPCOMSTAT status)
{
    auto serial = DeviceOf(device);
    return serial ? serial->ClearError(errors, status) : FALSE;
}

BOOL PurgeComm(HANDLE device, DWORD flags)
{
    // One unknown bit refuses the whole call before anything is purged. Flags of 0 pass this
    // check.
    if ((flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) != 0)
        return InvalidParameter();
    auto serial = DeviceOf(device);
    return serial ? serial->Purge(flags) : FALSE;
}
