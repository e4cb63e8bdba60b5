#include "platform/serial/SerialDevice.h"

#include "platform/Errors.h"
#include "platform/Handles.h"
#include "platform/serial/DeviceNames.h"
#include "platform/serial/FaultSerialDevice.h"
#include "platform/serial/TermiosDevice.h"

bool IsSerialDeviceName(LPCSTR name)
{
    return !SerialNameOf(name).empty();
}

HANDLE OpenSerialDevice(LPCSTR name, DWORD access, DWORD /*flags*/)
{
    // Every serial device here works overlapped; without FILE_FLAG_OVERLAPPED a call without an
    // OVERLAPPED simply waits for its own completion.
    const std::string deviceName = SerialNameOf(name);
    if (auto line = FindFaultSerialLine(deviceName))
        return OpenFaultSerialLine(line);
    const std::string path = ResolveDevicePath(deviceName);
    if (path.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto device = TermiosDevice::Open(path, access);
    if (!device)
        return INVALID_HANDLE_VALUE;
    return InsertHandle(std::move(device));
}
