#pragma once
// Which other process has a device open, as /proc tells it.

#include <string>
#include <sys/types.h>

// The first other process (in /proc's order) with a descriptor on the character device, and its
// command name; 0 when none can be seen (another user's processes are hidden unless this one is
// root).
pid_t FindDeviceHolder(dev_t device, std::string& command);
