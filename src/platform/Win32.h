#pragma once
// Layer platform/: the operating-system services of the system code, with Windows names and
// semantics (Win32.h and its neighbours), plus the few extensions beyond Win32 (Extensions.h,
// TerminationSignals.h). Implemented on POSIX under posix/, which only this layer includes;
// on Windows these headers would include <windows.h> instead. Uses POSIX and the C++ standard
// library, nothing else of the tree.
//
// Everything of the platform that the system code calls.

#include "platform/Errors.h"
#include "platform/Extensions.h"
#include "platform/Files.h"
#include "platform/Handles.h"
#include "platform/Registry.h"
#include "platform/Serial.h"
#include "platform/Shell.h"
#include "platform/Synchronization.h"
#include "platform/SystemInfo.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/Win32Types.h"
