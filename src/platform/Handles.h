#pragma once
// Closing what a HANDLE names: files, events, threads and serial devices alike.

#include "platform/Win32Types.h"

BOOL CloseHandle(HANDLE handle);
