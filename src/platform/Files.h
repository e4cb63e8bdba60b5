#pragma once
// Disk files with Win32 semantics.
//
// Share modes hold between the handles of this process: an open that the share mode of an existing
// handle does not allow, or whose own share mode does not allow the access of an existing handle,
// fails with ERROR_SHARING_VIOLATION. The read-only attribute is a file without its owner's write
// bit; such a file cannot be opened for writing, replaced or deleted (ERROR_ACCESS_DENIED), whoever
// runs the program.

#include "platform/Win32Types.h"

#ifdef _WIN32
#include <shlwapi.h>
#else

struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;
using LPDWORD = DWORD*;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x00000008;

// Disk files and, for the names IsSerialDeviceName accepts, serial devices. A folder or a file that
// is neither a regular file nor a device is refused with ERROR_ACCESS_DENIED; a missing folder on
// the way gives ERROR_PATH_NOT_FOUND. CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed with
// the last error ERROR_ALREADY_EXISTS. Disk files are synchronous: FILE_FLAG_OVERLAPPED is ignored.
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

// FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_READONLY, or FILE_ATTRIBUTE_NORMAL for a plain file;
// INVALID_FILE_ATTRIBUTES with the last error when the path names nothing.
DWORD GetFileAttributesA(LPCSTR path);
// FILE_ATTRIBUTE_READONLY takes every write bit of a file away; without it the owner's comes back.
// Other attributes, and the read-only attribute of a folder, are accepted and ignored.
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

#endif // _WIN32
