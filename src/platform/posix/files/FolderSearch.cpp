// FindFirstFileA and its companions: the names of one folder that match a pattern.
#include "platform/Errors.h"
#include "platform/Extensions.h"
#include "platform/Files.h"
#include "platform/Handles.h"
#include "platform/posix/KernelObject.h"

#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
struct FoundName
{
    std::string name;
    DWORD attributes;
};

// The matches are read at the first call, as a snapshot of the folder.
class FolderSearch : public KernelObject
{
public:
    // The search owns its list, so later changes to the folder do not affect it.
    explicit FolderSearch(std::vector<FoundName> names) : m_Names(std::move(names)) {}

    bool Next(WIN32_FIND_DATAA& found)
    {
        if (m_Next >= m_Names.size())
            return false;
        const FoundName& entry = m_Names[m_Next++];
        found.dwFileAttributes = entry.attributes;
        // The copy includes the terminator. It fits because FindFirstFileA skips names that would
        // fill cFileName completely.
        std::memcpy(found.cFileName, entry.name.c_str(), entry.name.size() + 1);
        return true;
    }

private:
    std::vector<FoundName> m_Names;
    size_t m_Next = 0;
};

// Windows patterns know only "*" and "?"; every other character, "[" and "\\" too, stands for itself.
bool Matches(const char* pattern, const char* name)
{
    // star is the last "*" passed and resume is where the text it covers currently ends. On a
    // mismatch the star takes one more character and matching restarts after it. With "*.txt" and
    // "a.txt.txt", the first ".txt" matches but text is left over, so the star grows until it
    // covers "a.txt". Going back to the last star alone is enough, so no recursion is needed.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0')
    {
        // The star is tested before the literal comparison, so it remains a wildcard even where
        // the name itself has a "*".
        if (*pattern == '*')
        {
            star = pattern++;
            resume = name;
        }
        else if (*pattern == '?' || *pattern == *name)
        {
            ++pattern;
            ++name;
        }
        else if (star != nullptr)
        {
            pattern = star + 1;
            name = ++resume;
        }
        else
            return false;
    }
    // Stars left over match nothing: "a*" accepts "a", while "a?" does not.
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

DWORD AttributesOf(const std::string& path)
{
    struct stat status
    {
    };
    // lstat does not follow links, so a symbolic link is reported as a device below, whatever it
    // points to. An entry that cannot be examined, such as one just removed, counts as a normal
    // file.
    if (lstat(path.c_str(), &status) != 0)
        return FILE_ATTRIBUTE_NORMAL;
    if (S_ISDIR(status.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    if (!S_ISREG(status.st_mode))
        return FILE_ATTRIBUTE_DEVICE;
    // Only the owner's write bit decides, not whether this process may write.
    return (status.st_mode & S_IWUSR) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}
} // namespace

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found)
{
    if (pattern == nullptr || found == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string whole = pattern;
    // "/dev/ttyS*" splits into the folder "/dev/" and the pattern "ttyS*". Wildcards work in the
    // last component only, since the folder is opened literally.
    const size_t separator = whole.rfind(PATH_SEPARATOR);
    const std::string folder = separator == std::string::npos ? "." : whole.substr(0, separator + 1);
    const std::string namePattern = separator == std::string::npos ? whole : whole.substr(separator + 1);
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr)
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<FoundName> names;
    while (const dirent* entry = readdir(directory))
    {
        const std::string name = entry->d_name;
        // A name needs room for its terminator, so one as long as the field is left out rather
        // than cut.
        if (name == "." || name == ".." || name.size() >= sizeof found->cFileName ||
            !Matches(namePattern.c_str(), name.c_str()))
            continue;
        names.push_back({name, AttributesOf(folder + name)});
    }
    closedir(directory);
    auto search = std::make_shared<FolderSearch>(std::move(names));
    // This takes the first match, so FindNextFileA continues with the second. Without a match no
    // handle is made and there is nothing to close.
    if (!search->Next(*found))
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return InsertHandle(std::move(search));
}

BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA found)
{
    auto folder = LookupHandleAs<FolderSearch>(search);
    if (!folder || found == nullptr)
    {
        // An unknown handle is reported ahead of a null result pointer.
        SetLastError(folder ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!folder->Next(*found))
    {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE search)
{
    // The type check keeps this call from closing a handle of another kind.
    if (!LookupHandleAs<FolderSearch>(search))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(search);
}
