#pragma once
// Which device a serial device name denotes.

#include <string>
#include <sys/types.h>

// NAME of "\\.\NAME" or "NAME:"; empty when the name is neither form.
std::string SerialNameOf(const char* name);

// The path of the device NAME stands for: /dev/NAME for a plain NAME, the path itself for a NAME
// that begins with "/", a path below /dev for any other NAME with "/" in it. Each component is
// looked up without regard to case (an exact match first). Empty when there is no such entry.
// deviceRoot stands for /dev.
std::string ResolveDevicePath(const std::string& name, const std::string& deviceRoot = "/dev");

// True for the terminal device of this program's own user: /dev/tty, the controlling terminal, and
// the terminals of the standard input, output and error.
bool IsProgramsOwnTerminal(dev_t device);
