#pragma once
// The layer's own bridge from errno to the Windows error numbers.

#include "platform/Errors.h"

// The Windows number for an errno value (for the layer's own implementations).
DWORD ErrorFromErrno(int errnoValue);
// Sets the last error from errno; convenience for the layer's own implementations.
void SetLastErrorFromErrno(int errnoValue);
