#pragma once
// Disk files with Win32 semantics.
//
// Share modes hold between the handles of this process: an open that the share mode of an existing
// handle does not allow, or whose own share mode does not allow the access of an existing handle,
// fails with ERROR_SHARING_VIOLATION. The read-only attribute is a file without its owner's write
// bit; such a file cannot be opened for writing, replaced or deleted (ERROR_ACCESS_DENIED), whoever
// runs the program.

#include "platform/Win32Types.h"

#include <cstdint>

#ifdef _WIN32
#include <shlwapi.h>
#else

struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;
using LPDWORD = DWORD*;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
// Something that is neither a folder nor a regular file: a device, a FIFO, a socket.
constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x00000040;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x00000008;

// Disk files and, for the names IsSerialDeviceName accepts, serial devices. A folder or a file that
// is neither a regular file nor a device is refused with ERROR_ACCESS_DENIED; a missing folder on
// the way gives ERROR_PATH_NOT_FOUND. CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed with
// the last error ERROR_ALREADY_EXISTS; CREATE_NEW fails with ERROR_FILE_EXISTS when anything has the
// name, a symbolic link too, which it never follows (even to nothing). Disk files are synchronous:
// FILE_FLAG_OVERLAPPED is ignored.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);

// On a disk file: reads until count bytes or the end of the file; overlapped must be null.
// On a serial device: as platform/Serial.h describes.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped);
// On a disk file: writes all bytes or fails (ERROR_DISK_FULL when the disk is full), *done telling
// how many were written; overlapped must be null.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped);

// The low 32 bits of the size; *high (may be null) the high ones. INVALID_FILE_SIZE with the last
// error set on failure (ERROR_SUCCESS when the size itself has those low bits).
DWORD GetFileSize(HANDLE file, LPDWORD high);
// Writes what the file holds through to the disk.
BOOL FlushFileBuffers(HANDLE file);

// FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DEVICE, FILE_ATTRIBUTE_READONLY, or
// FILE_ATTRIBUTE_NORMAL for a plain file, of what the path names once its links are followed;
// INVALID_FILE_ATTRIBUTES with the last error when the path names nothing (a dangling link too).
DWORD GetFileAttributesA(LPCSTR path);
// FILE_ATTRIBUTE_READONLY takes every write bit of a file away; without it the owner's comes back.
// Other attributes, and the read-only attribute of a folder, are accepted and ignored. As on
// Windows, a symbolic link's own attributes are set, never its target's: a link has no mode here,
// so nothing changes.
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);

// Refuses a read-only file (no owner write bit), a folder and a file that a handle holds without
// FILE_SHARE_DELETE with ERROR_ACCESS_DENIED or ERROR_SHARING_VIOLATION.
BOOL DeleteFileA(LPCSTR path);

// Renames within one file system, in one step. With MOVEFILE_REPLACE_EXISTING an existing target is
// replaced, unless it is read-only or a folder (ERROR_ACCESS_DENIED); without it an existing target
// fails with ERROR_ALREADY_EXISTS. MOVEFILE_WRITE_THROUGH returns only when the rename is on disk.
BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags);

constexpr DWORD REPLACEFILE_WRITE_THROUGH = 0x00000001;

// Puts the replacement in the place of the existing replaced file, in one step, with the replaced
// file's permissions and owner. A read-only replaced file is refused (ERROR_ACCESS_DENIED), a
// missing one gives ERROR_FILE_NOT_FOUND; no backup is offered (it must be null).
// REPLACEFILE_WRITE_THROUGH returns only when the replacement is on disk.
BOOL ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags, LPVOID exclude,
                  LPVOID reserved);

// Makes one folder (its parent must exist); an existing one fails with ERROR_ALREADY_EXISTS.
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);

// False for a path that begins with the separator.
BOOL PathIsRelativeA(LPCSTR path);

constexpr DWORD LOCKFILE_FAIL_IMMEDIATELY = 0x00000001;
constexpr DWORD LOCKFILE_EXCLUSIVE_LOCK = 0x00000002;

// Locks bytes of a disk file against other handles, of this process and of others, until
// UnlockFileEx or the handle's close (a process that ends releases its locks). With
// LOCKFILE_FAIL_IMMEDIATELY a range already locked fails at once with ERROR_LOCK_VIOLATION.
// The range starts at offset 0: overlapped is null or says offset 0 (Windows requires one). An
// exclusive lock needs a handle with write access, a shared one read access.
BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD countLow, DWORD countHigh,
                LPOVERLAPPED overlapped);
BOOL UnlockFileEx(HANDLE file, DWORD reserved, DWORD countLow, DWORD countHigh, LPOVERLAPPED overlapped);

struct BY_HANDLE_FILE_INFORMATION
{
    DWORD dwFileAttributes;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
};
using LPBY_HANDLE_FILE_INFORMATION = BY_HANDLE_FILE_INFORMATION*;

// The volume and file index together name the file, however many names or links lead to it.
BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);

struct WIN32_FIND_DATAA
{
    DWORD dwFileAttributes;
    char cFileName[260];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

// The names in one folder that match the last part of pattern, where "*" stands for any run of
// characters and "?" for one; "." and ".." are never found. INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND when nothing matches; FindNextFileA ends with ERROR_NO_MORE_FILES.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found);
BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA found);
BOOL FindClose(HANDLE search);

#endif // _WIN32

// Extensions beyond Win32.

// What GetFileInformationByHandle gives for the file that path leads to (links followed), without
// a handle being opened; the last error when path leads nowhere.
BOOL GetFileInformationByNameA(LPCSTR path, LPBY_HANDLE_FILE_INFORMATION information);

// TRUE when this process may write what path leads to by the file system's access rules: a file's
// bytes, or a folder's entries (names made and removed in it). The read-only attribute is not all
// of it: a file of another user that only its owner may write is not this user's to write. FALSE
// with the last error otherwise (ERROR_ACCESS_DENIED, or why path leads nowhere).
BOOL HasWriteAccessA(LPCSTR path);

// The longest name that one folder entry may have on the file system that holds folder.
DWORD GetMaximumNameLengthA(LPCSTR folder);

// Copies into finalPath the path that path leads to once every symbolic link at its end is followed
// (path itself when it is no link; the missing target's path for a dangling link) and returns its
// length; 0 with the last error when the links loop (ERROR_CANT_RESOLVE_FILENAME) or the result
// does not fit (ERROR_INSUFFICIENT_BUFFER). The folders above are taken as they are.
DWORD GetLinkTargetPathA(LPCSTR path, LPSTR finalPath, DWORD size);

// A file outside the table of handles, written straight through: opening one takes no handle
// number, so the handle numbers that the debug file's trace shows stay those of the actions. Nothing
// is shut out (a browser may read the file while it grows). access: GENERIC_READ and GENERIC_WRITE;
// disposition: CREATE_ALWAYS (made empty), CREATE_NEW (made only where nothing has the name, with
// ERROR_FILE_EXISTS else; a link there is never followed) or OPEN_EXISTING.
using PLAIN_FILE = std::intptr_t;
constexpr PLAIN_FILE INVALID_PLAIN_FILE = -1;

// INVALID_PLAIN_FILE with the last error when the file cannot be opened.
PLAIN_FILE OpenPlainFileA(LPCSTR path, DWORD access, DWORD disposition);
// Writes all count bytes or fails, the last error telling why.
BOOL WritePlainFile(PLAIN_FILE file, LPCVOID buffer, DWORD count);
void ClosePlainFile(PLAIN_FILE file);
