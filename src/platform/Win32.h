#pragma once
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
