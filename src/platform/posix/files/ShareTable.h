#pragma once
// The access and share mode of every open disk file handle of this process, per file, so that the
// Win32 share rules hold between those handles.

#include "platform/Win32Types.h"

#include <mutex>
#include <sys/stat.h>
#include <vector>

struct FileIdentity
{
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

inline FileIdentity IdentityOf(const struct stat& status)
{
    return {status.st_dev, status.st_ino};
}

class ShareTable
{
public:
    struct Holder
    {
        FileIdentity file;
        DWORD access; // GENERIC_READ and GENERIC_WRITE bits
        DWORD share;  // FILE_SHARE_ bits
    };

    // Enters the holder when its access and share mode agree with every other handle of the file.
    bool Enter(const Holder& holder);
    void Leave(const Holder& holder);
    // True when a handle holds the file without allowing it to be deleted.
    bool BlocksDelete(FileIdentity file);

private:
    std::mutex m_Mutex;
    std::vector<Holder> m_Holders;
};

// The one table of the process.
ShareTable& Shares();
