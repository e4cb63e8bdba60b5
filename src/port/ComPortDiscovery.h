#pragma once
// The machine's serial ports from the registry, as the COM-port list of c_System holds them.

#include "framework/CString.h"

// The port names in the order of the registry's enumeration, each followed by "|", as the devices are named,
// none twice (compared without regard to case). ntFamily chooses where the registry keeps them.
CString EnumerateComPorts(bool ntFamily);
