#include "framework/WindowBackend.h"

#include "framework/headless/HeadlessBackend.h"

#include <atomic>

namespace
{
std::atomic<WindowBackend*> installedBackend{nullptr};

WindowBackend& DefaultBackend()
{
    static HeadlessBackend backend;
    return backend;
}
} // namespace

WindowBackend& ActiveBackend()
{
    WindowBackend* backend = installedBackend.load(std::memory_order_acquire);
    return backend != nullptr ? *backend : DefaultBackend();
}

void SetActiveBackend(WindowBackend* backend)
{
    installedBackend.store(backend, std::memory_order_release);
}
