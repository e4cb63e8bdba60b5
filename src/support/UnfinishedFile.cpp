#include "support/UnfinishedFile.h"

#include "platform/Win32.h"
#include "support/FileIdentity.h"
#include "support/Paths.h"
#include "system/c_System.h"

#include <cstdint>

namespace
{
constexpr DWORD LINK_PATH_SIZE = 4096;
// The widest process id, so that a name's shortening never depends on the id it carries.
constexpr int PROCESS_ID_WIDTH = 10;
// "~" and 16 hexadecimal digits.
constexpr int HASH_PART_LENGTH = 17;

std::uint64_t NameHash(const CString& name)
{
    // FNV-1a, 64 bits.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (int i = 0; i < name.GetLength(); ++i)
    {
        hash ^= static_cast<unsigned char>(name[i]);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// An exclusive lock on the whole file, taken at once or not at all. Windows takes the range's start
// from the OVERLAPPED, which it requires: offset 0.
BOOL LockWholeFile(HANDLE file)
{
    OVERLAPPED start{};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                      &start);
}

// The part of the unfinished file's name taken from the target's name. A name shortened to the
// limit is longer than any name kept whole, so a shortened one never equals a kept one.
CString TargetNamePart(const CString& target, const char* suffix)
{
    const CString name = GetFileNamePart(target);
    const int limit = static_cast<int>(GetMaximumNameLengthA(GetFolderPart(target))) - 2 - PROCESS_ID_WIDTH -
                      static_cast<int>(CString(suffix).GetLength());
    if (name.GetLength() <= limit - HASH_PART_LENGTH)
        return name;
    CString hash;
    hash.Format("~%016llx", static_cast<unsigned long long>(NameHash(name)));
    return name.Left(limit - HASH_PART_LENGTH) + hash;
}

bool IsProcessId(const CString& text)
{
    if (text.IsEmpty() || text.GetLength() > PROCESS_ID_WIDTH)
        return false;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// True for a name "." + namePart + "." + another process's id + suffix.
bool IsOthersUnfinishedName(const CString& name, const CString& namePart, const CString& suffix)
{
    const CString front = "." + namePart + ".";
    if (name.GetLength() <= front.GetLength() + suffix.GetLength() || name.Left(front.GetLength()) != front ||
        name.Right(suffix.GetLength()) != suffix)
        return false;
    const CString id = name.Mid(front.GetLength(), name.GetLength() - front.GetLength() - suffix.GetLength());
    CString own;
    own.Format("%u", static_cast<unsigned>(GetCurrentProcessId()));
    return IsProcessId(id) && id != own;
}

// A writer holds its lock until it renames or removes the file; a lock that can be taken has no
// writer any more.
void RemoveIfAbandoned(const CString& path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    if (LockWholeFile(file))
        DeleteFileA(path);
    CloseHandle(file);
}
} // namespace

CString GetReplacedFile(const CString& path)
{
    char target[LINK_PATH_SIZE] = "";
    if (GetLinkTargetPathA(path, target, sizeof target) == 0)
        return "";
    return target;
}

CString GetUnfinishedFilePath(const CString& target, const char* suffix)
{
    CString name;
    name.Format(".%s.%u%s", static_cast<const char*>(TargetNamePart(target, suffix)),
                static_cast<unsigned>(GetCurrentProcessId()), suffix);
    return GetFolderPart(target) + name;
}

void RemoveAbandonedFiles(const CString& target, const char* suffix)
{
    const CString folder = GetFolderPart(target);
    const CString namePart = TargetNamePart(target, suffix);
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(folder + "." + namePart + ".*" + suffix, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do
    {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0 &&
            IsOthersUnfinishedName(found.cFileName, namePart, suffix))
            RemoveIfAbandoned(folder + found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

HANDLE CreateUnfinishedFile(const CString& path)
{
    // Between the file's creation and its lock another writer may take it for abandoned and
    // remove it; the file is made again until the name still leads to the locked file.
    constexpr int ATTEMPTS = 3;
    for (int attempt = 1;; ++attempt)
    {
        HANDLE file = g_System.OpenFile(path, false);
        if (file == nullptr)
            return nullptr;
        if (!LockWholeFile(file))
        {
            // Where the file system keeps no locks, no other writer can take one either and
            // nothing is ever removed as abandoned; the file is written all the same.
            if (GetLastError() != ERROR_LOCK_VIOLATION || attempt == ATTEMPTS)
                return file;
        }
        else if (IsFileNamed(file, path) || attempt == ATTEMPTS)
            return file;
        g_System.CloseFile(&file);
    }
}
