/*
 * A mutex guards the installed tree, and readers get shared ownership, so a tree outlives its
 * replacement while in use.
 */
#include "platform/posix/registry/InstalledRegistry.h"

#include <mutex>

namespace
{
std::mutex installedMutex;
// Null while the machine's view is shown.
std::shared_ptr<const RegistryKey> installed;
} // namespace

ScopedRegistry::ScopedRegistry(const RegistryKey& machine)
{
    auto tree = std::make_shared<const RegistryKey>(machine);
    std::lock_guard lock(installedMutex);
    // Each scope restores what it replaced, so nested scopes must end in reverse order.
    m_Previous = std::move(installed);
    installed = std::move(tree);
}

ScopedRegistry::~ScopedRegistry()
{
    std::lock_guard lock(installedMutex);
    installed = std::move(m_Previous);
}

std::shared_ptr<const RegistryKey> CurrentMachineRegistry()
{
    {
        std::lock_guard lock(installedMutex);
        if (installed)
            return installed;
    }
    // The devices are read outside the lock.
    return std::make_shared<const RegistryKey>(MachineRegistry());
}
