/*
 * Opens serial devices by name, trying an installed factory before the real ttys. OpenSerialDevice
 * strips the name, offers it to the factory and otherwise resolves it to a path for TermiosDevice.
 * The factory is shared between threads and is read and replaced under factoryMutex.
 */
#include "platform/posix/serial/SerialDevice.h"

#include "platform/Errors.h"
#include "platform/Handles.h"
#include "platform/posix/serial/DeviceNames.h"
#include "platform/posix/serial/TermiosDevice.h"

#include "platform/posix/KernelObject.h"
#include <mutex>

namespace
{
std::mutex factoryMutex;
SerialDeviceFactory installedFactory;

HANDLE OpenFromFactory(const std::string& deviceName, DWORD access)
{
    // Copied under the lock but called outside it, so a factory may take its time or install
    // another without deadlock.
    SerialDeviceFactory factory;
    {
        std::lock_guard lock(factoryMutex);
        factory = installedFactory;
    }
    return factory ? factory(deviceName, access) : nullptr;
}
} // namespace

void InstallSerialDeviceFactory(SerialDeviceFactory factory)
{
    std::lock_guard lock(factoryMutex);
    installedFactory = std::move(factory);
}

bool IsSerialDeviceName(LPCSTR name)
{
    return !SerialNameOf(name).empty();
}

HANDLE OpenSerialDevice(LPCSTR name, DWORD access, DWORD /*flags*/)
{
    // Every serial device here works overlapped; without FILE_FLAG_OVERLAPPED a call without an
    // OVERLAPPED simply waits for its own completion.
    const std::string deviceName = SerialNameOf(name);
    // INVALID_HANDLE_VALUE is not null, so a factory's refusal is returned too and no tty is
    // tried.
    if (const HANDLE plugged = OpenFromFactory(deviceName, access))
        return plugged;
    const std::string path = ResolveDevicePath(deviceName);
    if (path.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto device = TermiosDevice::Open(path, access);
    // Open has already set the last error.
    if (!device)
        return INVALID_HANDLE_VALUE;
    return InsertHandle(std::move(device));
}
