#include "support/FileIdentity.h"

#include "platform/Win32.h"

namespace
{
// Opened for no access at all: only the file's identity is asked.
HANDLE OpenForIdentity(const CString& path)
{
    return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool SameIdentity(HANDLE first, HANDLE second)
{
    BY_HANDLE_FILE_INFORMATION one{};
    BY_HANDLE_FILE_INFORMATION other{};
    return GetFileInformationByHandle(first, &one) && GetFileInformationByHandle(second, &other) &&
           one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}
} // namespace

bool IsSameFile(const CString& first, const CString& second)
{
    HANDLE one = OpenForIdentity(first);
    if (one == INVALID_HANDLE_VALUE)
        return false;
    const bool same = IsFileNamed(one, second);
    CloseHandle(one);
    return same;
}

bool IsFileNamed(HANDLE file, const CString& path)
{
    HANDLE named = OpenForIdentity(path);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    const bool same = SameIdentity(file, named);
    CloseHandle(named);
    return same;
}
