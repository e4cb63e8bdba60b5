// The file extensions beyond Win32, over Win32 itself.

#include "platform/Files.h"

#include <cstring>
#include <string>
#include <string_view>

namespace
{
// Opened for its information only: no access asked for, nothing shut out, a folder too.
HANDLE OpenForInformation(LPCSTR path)
{
    return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool IsLink(LPCSTR path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The path the handle's file has, in the form the user writes: without the "\\?\" that
// GetFinalPathNameByHandleA puts in front, and a share's "\\?\UNC\" as "\\".
bool FinalPathOf(HANDLE file, std::string& path)
{
    char buffer[MAX_PATH * 4];
    const DWORD length = GetFinalPathNameByHandleA(file, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= sizeof buffer)
        return false;
    path.assign(buffer, length);
    constexpr std::string_view SHARE_PREFIX = "\\\\?\\UNC\\";
    constexpr std::string_view LONG_PATH_PREFIX = "\\\\?\\";
    if (path.starts_with(SHARE_PREFIX))
        path.replace(0, SHARE_PREFIX.size(), "\\\\");
    else if (path.starts_with(LONG_PATH_PREFIX))
        path.erase(0, LONG_PATH_PREFIX.size());
    return true;
}
} // namespace

BOOL GetFileInformationByNameA(LPCSTR path, LPBY_HANDLE_FILE_INFORMATION information)
{
    if (path == nullptr || information == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const HANDLE file = OpenForInformation(path);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    const BOOL result = GetFileInformationByHandle(file, information);
    const DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return result;
}

BOOL HasWriteAccessA(LPCSTR path)
{
    const DWORD attributes = path != nullptr ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    // Opened for the right alone, and at once closed: the access check is the open's; a folder is
    // asked for the right to make files in it.
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const HANDLE file = CreateFileA(path, folder ? FILE_ADD_FILE : GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    CloseHandle(file);
    return TRUE;
}

DWORD GetMaximumNameLengthA(LPCSTR folder)
{
    constexpr DWORD COMMON_LIMIT = 255;
    if (folder == nullptr)
        return COMMON_LIMIT;
    // Asked through a handle of the folder: the volume's own device is not opened for it.
    const HANDLE handle = OpenForInformation(folder[0] != '\0' ? folder : ".");
    if (handle == INVALID_HANDLE_VALUE)
        return COMMON_LIMIT;
    DWORD limit = 0;
    const BOOL known =
        GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, &limit, nullptr, nullptr, 0);
    CloseHandle(handle);
    return known && limit > 0 ? limit : COMMON_LIMIT;
}

DWORD GetLinkTargetPathA(LPCSTR path, LPSTR finalPath, DWORD size)
{
    if (path == nullptr || finalPath == nullptr || path[0] == '\0')
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string target = path;
    if (IsLink(path))
    {
        // Windows follows the whole chain of links when it opens the file.
        const HANDLE file = OpenForInformation(path);
        const bool resolved = file != INVALID_HANDLE_VALUE && FinalPathOf(file, target);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        if (!resolved)
        {
            SetLastError(ERROR_CANT_RESOLVE_FILENAME);
            return 0;
        }
    }
    if (target.size() >= size)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(finalPath, target.c_str(), target.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(target.size());
}

// Windows shows no handle numbers of its own in the trace: a plain file is a handle like any other.
PLAIN_FILE OpenPlainFileA(LPCSTR path, DWORD access, DWORD disposition)
{
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE file =
        CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? INVALID_PLAIN_FILE : reinterpret_cast<PLAIN_FILE>(file);
}

BOOL WritePlainFile(PLAIN_FILE file, LPCVOID buffer, DWORD count)
{
    const auto* bytes = static_cast<const char*>(buffer);
    while (count > 0)
    {
        DWORD written = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(file), bytes, count, &written, nullptr) || written == 0)
            return FALSE;
        bytes += written;
        count -= written;
    }
    return TRUE;
}

void ClosePlainFile(PLAIN_FILE file)
{
    CloseHandle(reinterpret_cast<HANDLE>(file));
}
