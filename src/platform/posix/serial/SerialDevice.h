#pragma once
// The serial device behind CreateFileA: which names denote one, and opening it.
//
// "\\.\NAME" and "NAME:" name the device /dev/NAME, looked up without regard to case; a NAME that
// begins with "/" is a device path, any other NAME with "/" in it a path below /dev.

#include "platform/Win32Types.h"

#include <functional>
#include <string>

// True when CreateFileA must open the name as a serial device rather than a disk file.
bool IsSerialDeviceName(LPCSTR name);

// Opens the device exclusively; flags may hold FILE_FLAG_OVERLAPPED. Returns INVALID_HANDLE_VALUE
// with the last error set when it cannot (ERROR_ACCESS_DENIED while another holder has it).
HANDLE OpenSerialDevice(LPCSTR name, DWORD access, DWORD flags);

// Opens a device that is not a tty under a serial name (the name as "\\.\NAME" or "NAME:" gives
// it). Returns the new handle, or nullptr when the name is not the factory's; INVALID_HANDLE_VALUE
// (with the last error set) when it is but cannot be opened.
using SerialDeviceFactory = std::function<HANDLE(const std::string& deviceName, DWORD access)>;

// Tests plug their devices in here; an empty factory removes it. The product installs none.
void InstallSerialDeviceFactory(SerialDeviceFactory factory);
