#pragma once
// The few POSIX calls of the shared test support (temporary folders, environment variables), on
// the Windows C run-time, for the suites that run under Wine. Included into every translation
// unit of those suites by the build, so that the shared files stay as they are.

#include <cstdlib>
#include <cstring>
#include <direct.h>

inline char* mkdtemp(char* pattern)
{
    if (_mktemp_s(pattern, std::strlen(pattern) + 1) != 0 || _mkdir(pattern) != 0)
        return nullptr;
    return pattern;
}

inline int setenv(const char* name, const char* value, int)
{
    return _putenv_s(name, value);
}

inline int unsetenv(const char* name)
{
    return _putenv_s(name, "");
}
