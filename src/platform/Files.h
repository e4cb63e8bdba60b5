#pragma once
// Disk files with Win32 semantics.

#include "platform/Win32Types.h"

// Refuses a read-only file (no owner write bit) and a folder with ERROR_ACCESS_DENIED.
BOOL DeleteFileA(LPCSTR path);
