#pragma once
// Threads as the C run-time starts them; the handle is signalled when the thread has ended.

#include "platform/Synchronization.h"

#ifdef _WIN32
#include <process.h>
#else

using ThreadStartRoutine = unsigned (*)(void* argument);

// Starts the thread at once (initFlag must be 0). Returns the thread's handle as a number, 0 on failure.
std::uintptr_t _beginthreadex(void* security, unsigned stackSize, ThreadStartRoutine start, void* argument,
                              unsigned initFlag, unsigned* threadId);

#endif // _WIN32
