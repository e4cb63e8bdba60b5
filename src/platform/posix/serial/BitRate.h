#pragma once
// Bit rates through termios2, which takes any rate the driver can make (BOTHER).

#include "platform/Win32Types.h"

// The output bit rate the driver has now; 0 when it cannot be read.
DWORD ReadBitRate(int descriptor);
// Sets both directions to bitRate, keeping every other setting; false (errno set) when refused.
bool SetCustomBitRate(int descriptor, DWORD bitRate);
