/*
 * Win32-style questions about the system and the process are answered from uname, the
 * /proc/self/exe link and getpid. Version numbers and the system's name both come from the kernel
 * release string, parsed separately. Functions that fill a buffer check it before use.
 */
#include "platform/SystemInfo.h"

#include "platform/Errors.h"
#include "platform/Extensions.h"
#include "platform/posix/ErrnoErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
// "6.1.0-18-amd64" gives 6, 1 and 0.
void ParseRelease(const char* release, DWORD& major, DWORD& minor, DWORD& build)
{
    // Parts that sscanf does not reach keep their 0: "6.1-rc1" gives 6, 1 and 0.
    unsigned a = 0, b = 0, c = 0;
    std::sscanf(release, "%u.%u.%u", &a, &b, &c);
    major = a;
    minor = b;
    build = c;
}
} // namespace

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    // The caller must set the size field before the call.
    if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA))
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    utsname name{};
    if (uname(&name) != 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    ParseRelease(name.release, info->dwMajorVersion, info->dwMinorVersion, info->dwBuildNumber);
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->szCSDVersion[0] = '\0';
    return TRUE;
}

BOOL GetForeignSystemName(char* buffer, DWORD size)
{
    utsname name{};
    if (buffer == nullptr || size == 0 || uname(&name) != 0)
        return FALSE;
    // The release up to its first '-' ("6.1.0" of "6.1.0-18-amd64").
    const size_t releaseLength = std::strcspn(name.release, "-");
    const int written =
        std::snprintf(buffer, size, "%s %.*s", name.sysname, static_cast<int>(releaseLength), name.release);
    // snprintf returns the length it needed: "Linux 6.1.0" is 11 characters, so a size of 11 fails
    // and 12 succeeds.
    return written > 0 && static_cast<DWORD>(written) < size;
}

DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // readlink adds no terminator and cuts a long path silently, so a completely filled buffer is
    // treated as too small below.
    const ssize_t length = readlink("/proc/self/exe", buffer, size);
    if (length < 0)
    {
        SetLastErrorFromErrno(errno);
        buffer[0] = '\0';
        return 0;
    }
    if (static_cast<DWORD>(length) >= size)
    {
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    buffer[length] = '\0';
    return static_cast<DWORD>(length);
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}
