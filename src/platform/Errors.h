#pragma once
// Per-thread last error with Windows numbers, and their readable texts.

#include "platform/Win32Types.h"

#include <cstdarg>

#ifndef _WIN32

DWORD GetLastError();
void SetLastError(DWORD errorCode);

constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

// Writes the system's text for messageId, ending in "\r\n" as Windows texts do.
// Returns the number of characters written without the NUL, 0 when there is no text.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments);

#endif // _WIN32
