#pragma once
// What the system is, and where the program file lies.

#include "platform/Win32Types.h"

#ifndef _WIN32

struct OSVERSIONINFOA
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// Reports an NT-family system: its services (the serial port map among them) are the NT ones.
BOOL GetVersionExA(OSVERSIONINFOA* info);

// The program file's full path; returns its length, or size with ERROR_INSUFFICIENT_BUFFER when cut.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// The number of the running process, unique among the processes running at the same time.
DWORD GetCurrentProcessId();

#endif // _WIN32
