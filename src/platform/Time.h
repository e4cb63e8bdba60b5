#pragma once

#include "platform/Win32Types.h"

#ifndef _WIN32

// Milliseconds from a monotonic clock; wraps at 2^32 like the Windows tick count.
DWORD GetTickCount();

#endif // _WIN32
