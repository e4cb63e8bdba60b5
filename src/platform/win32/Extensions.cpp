// The platform's extensions on Windows, over Win32 itself.

#include "platform/Extensions.h"

bool IsCurrentThread(HANDLE thread)
{
    return GetThreadId(thread) == GetCurrentThreadId();
}

BOOL GetForeignSystemName(char* buffer, DWORD size)
{
    if (buffer != nullptr && size > 0)
        buffer[0] = '\0';
    return FALSE;
}
