#pragma once
// Layer platform/: the operating-system services of the system code, with Windows names and
// semantics (Win32.h and its neighbours), plus the few extensions beyond Win32 (Extensions.h,
// TerminationSignals.h, UserFolders.h and the extension parts of Files.h and Serial.h). On Windows
// these headers include <windows.h>, and the extensions are small functions over Win32 (win32/).
// Elsewhere the platform is implemented on POSIX under posix/, its own: nothing outside
// src/platform includes that but the suites of its parts; termios/ holds the POSIX pieces that
// the burner emulator shares. Uses POSIX or Win32 and the C++ standard library, nothing else of
// the tree.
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
