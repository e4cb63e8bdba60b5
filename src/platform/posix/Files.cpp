/*
 * Carries out the Windows file calls with POSIX ones. CreateFileA sends serial device names to the
 * serial code and other paths to OpenDiskFile, which enters a DiskFile into the handle table;
 * later calls find the object again by its handle. Opening, deleting and renaming also consult the
 * share table, because POSIX itself knows no sharing modes. A failed call leaves its reason in the
 * last error, so errno has to be translated, or saved, before anything else can change it.
 */
#include "platform/Files.h"

#include "platform/Errors.h"
#include "platform/Extensions.h"
#include "platform/Handles.h"
#include "platform/Serial.h"
#include "platform/posix/ErrnoErrors.h"
#include "platform/posix/KernelObject.h"
#include "platform/posix/files/DiskFile.h"
#include "platform/posix/files/RenameNoReplace.h"
#include "platform/posix/files/ShareTable.h"
#include "platform/posix/serial/SerialDevice.h"
#include "platform/termios/UniqueDescriptor.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr DWORD READ_WRITE = GENERIC_READ | GENERIC_WRITE;

// Only the owner's write bit counts, whoever is asking: mode 0464 is read-only although the group
// may write, and 0644 is not.
bool IsReadOnly(const struct stat& status)
{
    return (status.st_mode & S_IWUSR) == 0;
}

// Works on the text alone: "a/b" gives "a", "b" gives "." and "/b" gives "/". Without the two
// special cases the last two would yield no usable folder name.
std::string FolderOf(const std::string& path)
{
    const size_t separator = path.rfind(PATH_SEPARATOR);
    return separator == std::string::npos ? "." : (separator == 0 ? "/" : path.substr(0, separator));
}

// ERROR_PATH_NOT_FOUND when the folder that should hold the file is missing, as Windows tells it.
void SetLastErrorForMissing(LPCSTR path)
{
    struct stat status
    {
    };
    // ENOENT does not tell whether the file itself or a folder on the way is missing, so the
    // parent is looked up to choose between the two errors.
    const bool folderThere = stat(FolderOf(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    SetLastError(folderThere ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
}

// The status of path (stat, or lstat when the link itself counts); the last error when it has none.
bool StatusOf(LPCSTR path, struct stat* status, bool ofLink = false)
{
    if (path != nullptr && (ofLink ? lstat(path, status) : stat(path, status)) == 0)
        return true;
    // A null path never reached stat, so errno is stale then and must not be translated; the path
    // is reported as missing instead.
    if (path != nullptr && errno != ENOENT)
        SetLastErrorFromErrno(errno);
    else
        SetLastErrorForMissing(path != nullptr ? path : "");
    return false;
}

int OpenFlagsFor(DWORD access, DWORD disposition)
{
    // O_CLOEXEC keeps the descriptor out of programs started later, and O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    // Access without either right, such as 0, still opens for reading, since a plain POSIX open
    // has no mode for neither.
    flags |= (access & READ_WRITE) == READ_WRITE ? O_RDWR : ((access & GENERIC_WRITE) ? O_WRONLY : O_RDONLY);
    switch (disposition)
    {
    case CREATE_NEW:
        // A name that a link has is taken, wherever the link leads: the file is made there or nowhere.
        return flags | O_CREAT | O_EXCL | O_NOFOLLOW;
    // O_TRUNC is left out on purpose for CREATE_ALWAYS: it would empty the file before the share
    // table has agreed.
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
        return flags | O_CREAT;
    default:
        return flags;
    }
}

// Checks an existing file against the request before anything of it changes.
bool ExistingFileRefused(const struct stat& status, DWORD access, DWORD disposition)
{
    if (disposition == CREATE_NEW)
    {
        SetLastError(ERROR_FILE_EXISTS);
        return true;
    }
    // Dispositions that empty the file count as writing, even if the access asks for reading only.
    const bool writes =
        (access & GENERIC_WRITE) != 0 || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    if (S_ISDIR(status.st_mode) || !S_ISREG(status.st_mode) || (writes && IsReadOnly(status)))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return true;
    }
    return false;
}

// Goes from checks by path to the open, then checks the descriptor itself, because the path may
// lead to something else by then. Next come the share table, the truncation and last the handle.
// Until the DiskFile takes it over, the local UniqueDescriptor owns the descriptor, so the early
// returns need no close of their own.
HANDLE OpenDiskFile(LPCSTR path, DWORD access, DWORD shareMode, DWORD disposition)
{
    // CREATE_NEW is the lowest and TRUNCATE_EXISTING the highest disposition in the Windows
    // numbering, 1 to 5, so 0 and 6 both end here.
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    struct stat before
    {
    };
    // stat follows links, so a link that leads nowhere counts as not existing. With CREATE_NEW the
    // open then still fails with EEXIST, which becomes ERROR_FILE_EXISTS.
    const bool existed = stat(path, &before) == 0;
    if (existed && ExistingFileRefused(before, access, disposition))
        return INVALID_HANDLE_VALUE;
    if (!existed && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING))
    {
        SetLastErrorForMissing(path);
        return INVALID_HANDLE_VALUE;
    }

    // The process's umask takes its bits away from 0666: with 022 a new file gets 0644.
    UniqueDescriptor file(open(path, OpenFlagsFor(access, disposition), 0666));
    if (!file.IsValid())
    {
        if (errno == ENOENT)
            SetLastErrorForMissing(path);
        else
            SetLastErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    const int descriptor = file.Get();
    struct stat status
    {
    };
    fstat(descriptor, &status);
    // The non-blocking open kept a FIFO from hanging the caller; it is no disk file either.
    if (!S_ISREG(status.st_mode))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // The flag served the open alone; the DiskFile receives an ordinary blocking descriptor.
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);

    // The identity comes from the opened file's status and not from its path, so two hard links to
    // one file meet in the same entry. Access bits other than read and write are dropped.
    const ShareTable::Holder holder{IdentityOf(status), access & READ_WRITE, shareMode};
    if (!Shares().Enter(holder))
    {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    // Truncation waits for the sharing check, so that a refused open changes nothing.
    if ((disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) && ftruncate(descriptor, 0) != 0)
    {
        // errno is saved first because Leave may change it. The entry has to be taken out here,
        // since no DiskFile exists yet that could stand for it.
        const int error = errno;
        Shares().Leave(holder);
        SetLastErrorFromErrno(error);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = InsertHandle(std::make_shared<DiskFile>(std::move(file), holder));
    // The last error is set on success too: it is how a caller learns whether CREATE_ALWAYS or
    // OPEN_ALWAYS met an existing file.
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    return handle;
}

// A folder, a read-only file and a file held without FILE_SHARE_DELETE stay; a link itself may go.
bool MayRemove(const struct stat& status)
{
    // unlink and rename look at the folder's rights and not at the file's mode, so a read-only
    // file would go without this check.
    if (S_ISDIR(status.st_mode) || (!S_ISLNK(status.st_mode) && IsReadOnly(status)))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // POSIX would also let an open file lose its name, so the promise made to its holder is kept
    // only by asking the share table before the call.
    if (Shares().BlocksDelete(IdentityOf(status)))
    {
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    return true;
}

// The end of a rename: the error of a failed one, and with writeThrough the folder entry on disk.
BOOL Renamed(int result, LPCSTR target, bool writeThrough)
{
    // Callers pass in the result straight from the rename, so errno still belongs to it; no other
    // call may come between.
    if (result != 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    if (writeThrough)
    {
        // Syncing the folder is what puts the new name on disk. The rename has already taken
        // effect, so a folder that cannot be opened does not turn the result into FALSE.
        const UniqueDescriptor folder(open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.IsValid())
            fsync(folder.Get());
    }
    return TRUE;
}

// A handle of another kind, such as a serial device, is found in the table but fails the cast. The
// lookup sets no error for that case, so it is set here.
std::shared_ptr<DiskFile> LookupDiskFile(HANDLE file)
{
    auto disk = LookupHandleAs<DiskFile>(file);
    if (!disk)
        SetLastError(ERROR_INVALID_HANDLE);
    return disk;
}
} // namespace

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE)
{
    // A null path is a bad parameter, an empty one a path that is not found; neither gets as far
    // as the device name check.
    if (path == nullptr || path[0] == '\0')
    {
        SetLastError(path == nullptr ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (IsSerialDeviceName(path))
        return OpenSerialDevice(path, access, flagsAndAttributes);
    return OpenDiskFile(path, access, shareMode, disposition);
}

// Works for whatever kind of object the handle names, through its virtual Read. The shared pointer
// keeps the object alive until the call returns, even if another thread closes the handle
// meanwhile.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped)
{
    auto object = LookupHandle(file);
    if (!object)
    {
        // A caller that looks at the count and not at the result must not find an old value there.
        if (done != nullptr)
            *done = 0;
        return FALSE;
    }
    return object->Read(buffer, count, done, overlapped);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped)
{
    auto object = LookupHandle(file);
    if (!object)
    {
        if (done != nullptr)
            *done = 0;
        return FALSE;
    }
    return object->Write(buffer, count, done, overlapped);
}

DWORD GetFileSize(HANDLE file, LPDWORD high)
{
    auto disk = LookupDiskFile(file);
    struct stat status
    {
    };
    if (!disk || fstat(disk->Descriptor(), &status) != 0)
    {
        if (disk)
            SetLastErrorFromErrno(errno);
        return INVALID_FILE_SIZE;
    }
    // The size is split into two halves: 5 GiB is 0x140000000, so high receives 1 and the result
    // is 0x40000000. Without high the upper half is lost to the caller.
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (high != nullptr)
        *high = static_cast<DWORD>(size >> 32);
    // A file whose low half is 0xFFFFFFFF returns the same value as INVALID_FILE_SIZE; the cleared
    // last error tells the caller that it is a size.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL FlushFileBuffers(HANDLE file)
{
    auto disk = LookupDiskFile(file);
    if (!disk)
        return FALSE;
    if (fsync(disk->Descriptor()) != 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path)
{
    struct stat status
    {
    };
    if (!StatusOf(path, &status))
        return INVALID_FILE_ATTRIBUTES;
    DWORD attributes = S_ISDIR(status.st_mode)   ? FILE_ATTRIBUTE_DIRECTORY
                       : S_ISREG(status.st_mode) ? 0
                                                 : FILE_ATTRIBUTE_DEVICE;
    if (IsReadOnly(status))
        attributes |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it stands in when nothing else is set: a
    // plain file gives it with mode 0644 and FILE_ATTRIBUTE_READONLY with 0444.
    return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// Only the read-only attribute has a counterpart in the mode; others are accepted without effect.
// Folders and links report success and stay unchanged.
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes)
{
    struct stat status
    {
    };
    if (!StatusOf(path, &status, true))
        return FALSE;
    if (S_ISDIR(status.st_mode) || S_ISLNK(status.st_mode))
        return TRUE;
    // Setting read-only clears all three write bits, but lifting it returns only the owner's: 0664
    // becomes 0444 and then 0644, so the group's right does not come back.
    const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY)
                            ? (status.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH))
                            : (status.st_mode | S_IWUSR);
    // Should a link have taken the file's place since, it stays as it is: its target gets no mode
    // (the call refuses a link with EOPNOTSUPP; so it does everything where /proc is missing, and
    // then only a plain file found again is changed).
    int result = fchmodat(AT_FDCWD, path, mode & 07777, AT_SYMLINK_NOFOLLOW);
    if (result != 0 && errno == EOPNOTSUPP)
    {
        struct stat again
        {
        };
        if (lstat(path, &again) == 0 && S_ISLNK(again.st_mode))
            return TRUE;
        result = chmod(path, mode & 07777);
    }
    if (result != 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

namespace
{
BOOL SetRangeLock(HANDLE file, short type, DWORD countLow, DWORD countHigh, bool wait)
{
    auto disk = LookupDiskFile(file);
    if (!disk)
        return FALSE;
    // Locks of this kind require l_pid to be 0, which the empty braces provide; fcntl refuses them
    // otherwise.
    struct flock range
    {
    };
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    // A count beyond what an offset can hold locks to the end of any size the file may reach.
    const std::uint64_t count = (static_cast<std::uint64_t>(countHigh) << 32) | countLow;
    // A length of 0 means "without end" to fcntl. Both halves at 0xFFFFFFFF exceed INT64_MAX and
    // give 0, while high 1 and low 0 give 4294967296 bytes.
    range.l_len = count > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<off_t>(count);
    // Open file description locks belong to the handle, as Windows locks do, not to the process.
    int result;
    // A signal can interrupt the waiting form before the lock is granted, so EINTR starts it
    // again.
    do
        result = fcntl(disk->Descriptor(), wait ? F_OFD_SETLKW : F_OFD_SETLK, &range);
    while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        // A range held by someone else shows up as EAGAIN or EACCES. The general table would call
        // these a sharing violation or denied access, so they are singled out first.
        SetLastError(errno == EAGAIN || errno == EACCES ? ERROR_LOCK_VIOLATION : ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}
} // namespace

namespace
{
// The ranges that this platform locks start at offset 0: no OVERLAPPED, or one that says 0.
bool StartsAtZero(LPOVERLAPPED overlapped)
{
    return overlapped == nullptr || (overlapped->Offset == 0 && overlapped->OffsetHigh == 0);
}
} // namespace

// Waits for the lock unless LOCKFILE_FAIL_IMMEDIATELY is given. An exclusive lock needs a
// descriptor open for writing and a shared one a descriptor open for reading; otherwise fcntl
// fails with EBADF, reported as ERROR_INVALID_HANDLE.
BOOL LockFileEx(HANDLE file, DWORD flags, DWORD, DWORD countLow, DWORD countHigh, LPOVERLAPPED overlapped)
{
    if (!StartsAtZero(overlapped))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return SetRangeLock(file, (flags & LOCKFILE_EXCLUSIVE_LOCK) ? F_WRLCK : F_RDLCK, countLow, countHigh,
                        (flags & LOCKFILE_FAIL_IMMEDIATELY) == 0);
}

BOOL UnlockFileEx(HANDLE file, DWORD, DWORD countLow, DWORD countHigh, LPOVERLAPPED overlapped)
{
    if (!StartsAtZero(overlapped))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return SetRangeLock(file, F_UNLCK, countLow, countHigh, false);
}

namespace
{
void FillInformation(const struct stat& status, BY_HANDLE_FILE_INFORMATION& information)
{
    const auto size = static_cast<std::uint64_t>(status.st_size);
    // The inode number, split into halves below, serves as the file index; together with the
    // volume number it lets callers compare whether two results mean the same file.
    const auto index = static_cast<std::uint64_t>(status.st_ino);
    information.dwFileAttributes = IsReadOnly(status) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    // Folds a wide device number into 32 bits so that its upper half still counts: 0x100000002
    // gives 3.
    information.dwVolumeSerialNumber = static_cast<DWORD>(status.st_dev ^ (status.st_dev >> 32));
    information.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    information.nFileSizeLow = static_cast<DWORD>(size);
    information.nNumberOfLinks = static_cast<DWORD>(status.st_nlink);
    information.nFileIndexHigh = static_cast<DWORD>(index >> 32);
    information.nFileIndexLow = static_cast<DWORD>(index);
}
} // namespace

BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information)
{
    auto disk = LookupDiskFile(file);
    struct stat status
    {
    };
    // The order matters: fstat runs only with an object and a place for the answer. Without an
    // object the lookup has already set the last error, so it is left alone below.
    if (!disk || information == nullptr || fstat(disk->Descriptor(), &status) != 0)
    {
        if (disk)
            SetLastError(information == nullptr ? ERROR_INVALID_PARAMETER : ErrorFromErrno(errno));
        return FALSE;
    }
    FillInformation(status, *information);
    return TRUE;
}

BOOL GetFileInformationByNameA(LPCSTR path, LPBY_HANDLE_FILE_INFORMATION information)
{
    struct stat status
    {
    };
    if (information == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!StatusOf(path, &status))
        return FALSE;
    FillInformation(status, *information);
    return TRUE;
}

BOOL HasWriteAccessA(LPCSTR path)
{
    struct stat status
    {
    };
    if (!StatusOf(path, &status))
        return FALSE;
    // The effective ids decide, as they decide an open; a folder's entries need its search right too.
    const int wanted = S_ISDIR(status.st_mode) ? W_OK | X_OK : W_OK;
    if (faccessat(AT_FDCWD, path, wanted, AT_EACCESS) != 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

DWORD GetMaximumNameLengthA(LPCSTR folder)
{
    constexpr DWORD COMMON_LIMIT = 255;
    // pathconf returns -1 for a failure as well as for "no limit"; both, like a null folder, fall
    // back to the common limit.
    const long limit = folder != nullptr ? pathconf(folder[0] != '\0' ? folder : ".", _PC_NAME_MAX) : -1;
    return limit > 0 ? static_cast<DWORD>(limit) : COMMON_LIMIT;
}

BOOL DeleteFileA(LPCSTR path)
{
    struct stat status
    {
    };
    // The link itself is examined, not its target, because unlink removes the link.
    if (!StatusOf(path, &status, true))
        return FALSE;
    if (!MayRemove(status))
        return FALSE;
    if (unlink(path) != 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags)
{
    struct stat source
    {
    };
    if (target == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!StatusOf(existing, &source, true))
        return FALSE;
    struct stat replaced
    {
    };
    // This look at the target chooses the error and applies the rules for removal, since a
    // replaced file disappears just like a deleted one.
    if (lstat(target, &replaced) == 0)
    {
        if ((flags & MOVEFILE_REPLACE_EXISTING) == 0)
        {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        if (!MayRemove(replaced))
            return FALSE;
    }
    // Without MOVEFILE_REPLACE_EXISTING a plain rename would silently overwrite a target that
    // appeared after the lstat above, hence the other function.
    const int result =
        (flags & MOVEFILE_REPLACE_EXISTING) ? rename(existing, target) : RenameNoReplace(existing, target);
    return Renamed(result, target, (flags & MOVEFILE_WRITE_THROUGH) != 0);
}

BOOL ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags, LPVOID, LPVOID)
{
    struct stat target
    {
    };
    struct stat source
    {
    };
    // Keeping a backup is not supported and is refused before anything changes.
    if (replacement == nullptr || backup != nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!StatusOf(replaced, &target) || !StatusOf(replacement, &source, true) || !MayRemove(target))
        return FALSE;
    // The replacement takes over the replaced file's permissions and, where allowed, its owner.
    if (chmod(replacement, target.st_mode & 07777) != 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    if (source.st_uid != target.st_uid || source.st_gid != target.st_gid)
        (void)!chown(replacement, target.st_uid, target.st_gid);
    return Renamed(rename(replacement, replaced), replaced, (flags & REPLACEFILE_WRITE_THROUGH) != 0);
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES)
{
    if (mkdir(path, 0777) != 0)
    {
        // The general table would make ERROR_FILE_EXISTS of EEXIST, but Windows reports
        // ERROR_ALREADY_EXISTS for a folder.
        if (errno == EEXIST)
            SetLastError(ERROR_ALREADY_EXISTS);
        else
            SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

// Looks at the first character alone; a null path counts as relative.
BOOL PathIsRelativeA(LPCSTR path)
{
    return path == nullptr || path[0] != PATH_SEPARATOR;
}
