#include "programs/StagingFolder.h"

#include "platform/Extensions.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/termios/UniqueDescriptor.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
constexpr std::string_view STAGING_PREFIX = "eprom-burner-cli.";
} // namespace

#ifdef _WIN32
namespace
{
// A run's folder holds this file open, shared with no one, for as long as the run lives; Windows
// removes it when its handle closes, also when the run is killed.
constexpr const char* OWNER_NAME = "owner";

std::string OwnerPath(const std::string& folder)
{
    return folder + PATH_SEPARATOR + OWNER_NAME;
}

// A folder whose owner file is gone or can be removed has no run any more.
void RemoveAbandonedFolders(const std::string& temporary)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(temporary, error))
    {
        const std::string folder = entry.path().string();
        if (!entry.is_directory(error) || !entry.path().filename().string().starts_with(STAGING_PREFIX))
            continue;
        if (DeleteFileA(OwnerPath(folder).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND)
            std::filesystem::remove_all(folder, error);
    }
}
} // namespace

class StagingFolder::Lock
{
public:
    explicit Lock(HANDLE owner) : m_Owner(owner) {}
    ~Lock() { CloseHandle(m_Owner); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    // A folder under a name that nothing had, with its owner file.
    static std::unique_ptr<Lock> MakeFolder(std::string& path, std::string& error)
    {
        char temporary[MAX_PATH + 1] = "";
        const DWORD length = GetTempPathA(sizeof temporary, temporary);
        if (length == 0 || length > MAX_PATH)
        {
            error = "the temporary folder is not known";
            return nullptr;
        }
        RemoveAbandonedFolders(temporary);
        constexpr unsigned ATTEMPTS = 100;
        for (unsigned attempt = 0; attempt < ATTEMPTS; ++attempt)
        {
            path = std::string(temporary) + std::string(STAGING_PREFIX) +
                   std::to_string(GetCurrentProcessId()) + "." + std::to_string(attempt);
            if (!CreateDirectoryA(path.c_str(), nullptr))
            {
                if (GetLastError() != ERROR_ALREADY_EXISTS)
                    break;
                continue;
            }
            // Another run that starts now may take the new folder, still without its owner, for
            // abandoned and remove it: then the next name is tried.
            const HANDLE owner = CreateFileA(OwnerPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (owner != INVALID_HANDLE_VALUE)
                return std::make_unique<Lock>(owner);
        }
        error = "a temporary folder cannot be made in " + std::string(temporary);
        return nullptr;
    }

private:
    HANDLE m_Owner;
};
#else
namespace
{
// mkdtemp's XXXXXX.
constexpr std::size_t UNIQUE_PART_LENGTH = 6;

std::string TemporaryFolder()
{
    const char* temporary = std::getenv("TMPDIR");
    return temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
}

int OpenFolder(int parent, const char* name)
{
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A run holds the lock on its folder's own descriptor while it lives; the system lets it go when
// the run ends, however it ends.
bool LockFolder(int folder)
{
    return ::flock(folder, LOCK_EX | LOCK_NB) == 0;
}

// The names in a folder, without "." and "..".
std::vector<std::string> NamesIn(int folder)
{
    std::vector<std::string> names;
    DIR* listing = ::fdopendir(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (listing == nullptr)
        return names;
    while (const dirent* entry = ::readdir(listing))
    {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(listing);
    return names;
}

// Every step goes through the folders' descriptors: a name that another user turns into a link
// meanwhile leads nowhere else.
void RemoveIfAbandoned(int parent, const std::string& name)
{
    const UniqueDescriptor folder(OpenFolder(parent, name.c_str()));
    struct stat status = {};
    if (folder.Get() < 0 || ::fstat(folder.Get(), &status) != 0 || status.st_uid != ::geteuid() ||
        !LockFolder(folder.Get()))
        return;
    for (const std::string& entry : NamesIn(folder.Get()))
        ::unlinkat(folder.Get(), entry.c_str(), 0);
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

void RemoveAbandonedFolders(const std::string& temporary)
{
    const UniqueDescriptor parent(::open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.Get() < 0)
        return;
    for (const std::string& name : NamesIn(parent.Get()))
    {
        if (name.size() == STAGING_PREFIX.size() + UNIQUE_PART_LENGTH && name.starts_with(STAGING_PREFIX))
            RemoveIfAbandoned(parent.Get(), name);
    }
}

bool IsStillNamed(int folder, const std::string& path)
{
    struct stat opened = {};
    struct stat named = {};
    return ::fstat(folder, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}
} // namespace

class StagingFolder::Lock
{
public:
    explicit Lock(int folder) : m_Folder(folder) {}

    // A folder under a name that nothing had, locked.
    static std::unique_ptr<Lock> MakeFolder(std::string& path, std::string& error)
    {
        const std::string temporary = TemporaryFolder();
        RemoveAbandonedFolders(temporary);
        constexpr int ATTEMPTS = 3;
        for (int attempt = 1;; ++attempt)
        {
            std::string pattern = temporary + "/" + std::string(STAGING_PREFIX) + "XXXXXX";
            if (::mkdtemp(pattern.data()) == nullptr)
            {
                error = "a temporary folder cannot be made in " + pattern + ": " + std::strerror(errno);
                return nullptr;
            }
            path = pattern;
            auto lock = std::make_unique<Lock>(OpenFolder(AT_FDCWD, pattern.c_str()));
            const int folder = lock->m_Folder.Get();
            // Another run that starts now may take the new folder, not yet locked, for abandoned and
            // remove it: then a new one is made. Where the file system keeps no locks, no other run
            // can take one either, and the folder is used unlocked.
            const bool locked = folder >= 0 && LockFolder(folder);
            const bool taken =
                folder >= 0 && (locked ? !IsStillNamed(folder, pattern) : errno == EWOULDBLOCK);
            if (!taken || attempt == ATTEMPTS)
                return lock;
        }
    }

private:
    UniqueDescriptor m_Folder;
};
#endif

StagingFolder::StagingFolder() = default;

StagingFolder::~StagingFolder()
{
    if (m_Path.empty())
        return;
    // Unlocked first: Windows removes no folder whose owner file is open.
    m_Lock.reset();
    std::error_code error;
    std::filesystem::remove_all(m_Path, error);
}

bool StagingFolder::FilePath(const std::string& name, std::string& path, std::string& error)
{
    if (m_Path.empty())
        m_Lock = Lock::MakeFolder(m_Path, error);
    if (m_Lock == nullptr)
    {
        m_Path.clear();
        return false;
    }
    path = m_Path + PATH_SEPARATOR + name;
    return true;
}
