#pragma once
// The shell services: the recycle bin and the user's folders.
//
// The recycle bin is the freedesktop.org trash: a file goes to $XDG_DATA_HOME/Trash/files (by
// default ~/.local/share/Trash) under a name that collides with nothing there, with its record in
// Trash/info; a file on another file system goes to the trash of its mount point
// ($topdir/.Trash/$uid, else $topdir/.Trash-$uid), and when there is none the move is refused.
// The documents folder is XDG_DOCUMENTS_DIR of the user's user-dirs.dirs, else the home folder.

#include "platform/Win32Types.h"

#ifdef _WIN32
#include <shellapi.h>
#include <shlobj.h>
#else

using HRESULT = LONG;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);

constexpr UINT FO_DELETE = 3;

using FILEOP_FLAGS = WORD;
constexpr FILEOP_FLAGS FOF_SILENT = 0x0004;
constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x0010;
constexpr FILEOP_FLAGS FOF_ALLOWUNDO = 0x0040;
constexpr FILEOP_FLAGS FOF_NOERRORUI = 0x0400;

struct SHFILEOPSTRUCTA
{
    HWND hwnd;
    UINT wFunc;
    LPCSTR pFrom; // names, each ended by a NUL, the list by a second NUL
    LPCSTR pTo;
    FILEOP_FLAGS fFlags;
    BOOL fAnyOperationsAborted;
    LPVOID hNameMappings;
    LPCSTR lpszProgressTitle;
};
using LPSHFILEOPSTRUCTA = SHFILEOPSTRUCTA*;

// Only FO_DELETE with FOF_ALLOWUNDO is offered: each file of the list goes to the trash. Nothing is
// ever shown. 0 when every file was moved; else a non-zero code, and the files after the failed
// one stay where they are.
int SHFileOperationA(LPSHFILEOPSTRUCTA operation);

constexpr int CSIDL_PERSONAL = 0x0005;
constexpr DWORD MAX_PATH = 260;

struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

// CSIDL_PERSONAL only; other folders give E_INVALIDARG. The list is freed with ILFree.
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, LPITEMIDLIST* list);
// path must hold MAX_PATH characters; FALSE (path "") when the folder's path does not fit.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path);
void ILFree(LPITEMIDLIST list);

#endif // _WIN32
