#include "support/UnfinishedFile.h"

#include "platform/Win32.h"
#include "support/FileIdentity.h"
#include "support/Paths.h"
#include "system/c_System.h"

#include <cstdint>
#include <cstring>
#include <random>

namespace
{
// The widest process id, so that a name's shortening never depends on the id it carries.
constexpr int PROCESS_ID_WIDTH = 10;
// 64 random bits.
constexpr int RANDOM_PART_LENGTH = 16;
// "~" and 16 hexadecimal digits.
constexpr int HASH_PART_LENGTH = 17;
// The dots in front of the name, the id and the random part.
constexpr int DOTS = 3;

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

CString RandomPart()
{
    std::random_device source;
    const std::uint64_t value = (static_cast<std::uint64_t>(source()) << 32) ^ source();
    CString text;
    text.Format("%016llx", static_cast<unsigned long long>(value));
    return text;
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
    const int limit = static_cast<int>(GetMaximumNameLengthA(GetFolderPart(target))) - DOTS -
                      PROCESS_ID_WIDTH - RANDOM_PART_LENGTH - static_cast<int>(CString(suffix).GetLength());
    if (name.GetLength() <= limit - HASH_PART_LENGTH)
        return name;
    CString hash;
    hash.Format("~%016llx", static_cast<unsigned long long>(NameHash(name)));
    return name.Left(limit - HASH_PART_LENGTH) + hash;
}

bool IsMadeOf(const CString& text, const char* characters, int longest)
{
    if (text.IsEmpty() || text.GetLength() > longest)
        return false;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        if (std::strchr(characters, text[i]) == nullptr)
            return false;
    }
    return true;
}

// True for a name "." + namePart + "." + another process's id + "." + a random part + suffix, or
// without the random part (as names were before they had one).
bool IsOthersUnfinishedName(const CString& name, const CString& namePart, const CString& suffix)
{
    const CString front = "." + namePart + ".";
    if (name.GetLength() <= front.GetLength() + suffix.GetLength() || name.Left(front.GetLength()) != front ||
        name.Right(suffix.GetLength()) != suffix)
        return false;
    const CString middle =
        name.Mid(front.GetLength(), name.GetLength() - front.GetLength() - suffix.GetLength());
    const int dot = middle.Find('.');
    const CString id = dot < 0 ? middle : middle.Left(dot);
    const bool randomPartFits =
        dot < 0 || (middle.GetLength() - dot - 1 == RANDOM_PART_LENGTH &&
                    IsMadeOf(middle.Mid(dot + 1), "0123456789abcdef", RANDOM_PART_LENGTH));
    CString own;
    own.Format("%u", static_cast<unsigned>(GetCurrentProcessId()));
    return IsMadeOf(id, "0123456789", PROCESS_ID_WIDTH) && randomPartFits && id != own;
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

CString GetUnfinishedFilePath(const CString& target, const char* suffix)
{
    CString name;
    name.Format(".%s.%u.%s%s", static_cast<const char*>(TargetNamePart(target, suffix)),
                static_cast<unsigned>(GetCurrentProcessId()), static_cast<const char*>(RandomPart()), suffix);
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
        // A link is nobody's unfinished file, and is not followed.
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0 &&
            IsOthersUnfinishedName(found.cFileName, namePart, suffix))
            RemoveIfAbandoned(folder + found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

HANDLE CreateUnfinishedFile(const CString& target, const char* suffix, CString& path)
{
    // A name that something had, and a file that another writer took for abandoned and removed
    // between its creation and its lock, are given up for a new name.
    constexpr int ATTEMPTS = 3;
    for (int attempt = 1;; ++attempt)
    {
        path = GetUnfinishedFilePath(target, suffix);
        HANDLE file = g_System.CreateNewFile(path);
        if (file == nullptr)
        {
            if (GetLastError() != ERROR_FILE_EXISTS || attempt == ATTEMPTS)
                return nullptr;
            continue;
        }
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
