#pragma once
// Which tree HKEY_LOCAL_MACHINE shows: the machine's view, or one that a test installs.

#include "platform/posix/registry/RegistryKey.h"

#include <memory>
#include <string>

// The machine's view: Hardware\DeviceMap\SerialComm from the serial devices of the tty class
// below sysfsRoot (entries bound to a device driver; a legacy ttyS only when its UART exists).
RegistryKey MachineRegistry(const std::string& sysfsRoot = "/sys");

// While it lives, HKEY_LOCAL_MACHINE shows machine (a copy) instead of the machine's view. Keys
// opened before keep showing the tree they were opened in.
class ScopedRegistry
{
public:
    explicit ScopedRegistry(const RegistryKey& machine);
    ~ScopedRegistry();
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;

private:
    std::shared_ptr<const RegistryKey> m_Previous;
};

// The tree HKEY_LOCAL_MACHINE shows now (the machine's view is read afresh on each call).
std::shared_ptr<const RegistryKey> CurrentMachineRegistry();
