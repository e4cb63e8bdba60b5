#pragma once
// A read-only registry with the Windows names, types and results (each call returns its Windows
// error number; GetLastError is not used).
//
// HKEY_LOCAL_MACHINE is the machine's view: Hardware\DeviceMap\SerialComm lists the machine's
// serial devices, one value each, whose data is the device's name below /dev (ttyS0, ttyUSB0),
// taken from /sys/class/tty when the key is opened. No other key exists there. Tests install a
// registry of their own instead (platform/posix/registry/InstalledRegistry.h). Key and value names
// are compared without regard to case; paths separate keys with a backslash.

#include "platform/Win32Types.h"

#ifndef _WIN32

using REGSAM = DWORD;
using PHKEY = HKEY*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;

#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002)))

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

// Opens subKey below key (an empty or null subKey opens key itself again). ERROR_FILE_NOT_FOUND
// when it does not exist; access asking for more than reading gives ERROR_ACCESS_DENIED.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// The value at index: its name (*nameSize: characters the buffer holds, on return the name's
// length without the NUL), type and data (*dataSize: bytes, on return the data's size; a REG_SZ
// counts its NUL). ERROR_NO_MORE_ITEMS past the last value; ERROR_MORE_DATA when a buffer is too
// small. type, data and dataSize may be null.
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize);
// The name of the subkey at index (nameSize: characters the buffer holds, NUL included).
LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize);
// The value of that name (null or empty: the key's default value). With data null only the size
// and type are reported.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize);
LONG RegCloseKey(HKEY key);

#endif // _WIN32
