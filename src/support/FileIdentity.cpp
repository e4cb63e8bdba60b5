/*
 * Tells whether two references lead to one file by comparing volume serial number and file index,
 * never the path text. Both public functions look the identities up afresh and answer false when a
 * lookup fails, so false does not prove two different files.
 */
#include "support/FileIdentity.h"

#include "platform/Win32.h"

namespace
{
bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& one, const BY_HANDLE_FILE_INFORMATION& other)
{
    return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}
} // namespace

// Asked by name, so that no handle is opened for it.
bool IsSameFile(const CString& first, const CString& second)
{
    BY_HANDLE_FILE_INFORMATION one{};
    BY_HANDLE_FILE_INFORMATION other{};
    return GetFileInformationByNameA(first, &one) && GetFileInformationByNameA(second, &other) &&
           SameIdentity(one, other);
}

bool IsFileNamed(HANDLE file, const CString& path)
{
    BY_HANDLE_FILE_INFORMATION held{};
    BY_HANDLE_FILE_INFORMATION named{};
    return GetFileInformationByHandle(file, &held) && GetFileInformationByNameA(path, &named) &&
           SameIdentity(held, named);
}
