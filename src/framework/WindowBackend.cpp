#include "framework/WindowBackend.h"

#include "framework/headless/HeadlessBackend.h"

#include <atomic>

namespace
{
std::atomic<WindowBackend*> installedBackend{nullptr};

// Never destroyed: global objects may still show a message box while the program ends.
WindowBackend& DefaultBackend()
{
    static HeadlessBackend& backend = *new HeadlessBackend;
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
