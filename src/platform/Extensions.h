#pragma once
// What the system code needs beyond the Win32 services, with the platform's answer for each.
// A port to another system supplies these besides the Win32 subset: on Windows they are small
// functions over Win32 itself (win32/Extensions.cpp).

#include "platform/Win32Types.h"

#include <cstdint>

// The separator between the folders of a path.
#ifdef _WIN32
constexpr char PATH_SEPARATOR = '\\';
#else
constexpr char PATH_SEPARATOR = '/';
#endif

// The handle's number as the trace shows it.
inline int HandleNumber(HANDLE handle)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

// True when called on the thread behind the handle (a handle that _beginthreadex gave).
bool IsCurrentThread(HANDLE thread);

// The name and release of a system that is not Windows ("Linux 6.1.0"); FALSE on Windows itself.
BOOL GetForeignSystemName(char* buffer, DWORD size);
