#pragma once
// Closing what a HANDLE names: files, events, threads and serial devices alike.

#include "platform/Win32Types.h"

#ifndef _WIN32

BOOL CloseHandle(HANDLE handle);

#endif // _WIN32
