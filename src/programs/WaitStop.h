#pragma once
// Ends eprom-burner-cli's own waits, those outside the dialog (reading standard input), on the
// first Ctrl-C or termination request: set once from any thread, seen by a wait on any other.

#ifndef _WIN32
#include "platform/termios/UniqueDescriptor.h"
#endif

#include <atomic>

class WaitStop
{
public:
    WaitStop();
    WaitStop(const WaitStop&) = delete;
    WaitStop& operator=(const WaitStop&) = delete;

    void Set();
    bool IsSet() const { return m_Set.load(std::memory_order_acquire); }
    // A descriptor that poll() sees readable once set; -1 where there is none (on Windows, where
    // Ctrl-C itself ends a read of the console).
    int Descriptor() const;

private:
    std::atomic<bool> m_Set{false};
#ifndef _WIN32
    UniqueDescriptor m_Output;
    UniqueDescriptor m_Input;
#endif
};
