#pragma once
// The user's own folders, an extension beyond Win32: where Windows asks the shell for them, this
// platform follows the XDG base directory rules, with the user database's home folder when HOME
// is unset. Every user folder of the program comes from here.

#include "platform/Win32Types.h"

constexpr int USER_FOLDER_DOCUMENTS = 0; // XDG_DOCUMENTS_DIR of user-dirs.dirs, else the home folder
constexpr int USER_FOLDER_SETTINGS = 1;  // $XDG_CONFIG_HOME, else ~/.config
constexpr int USER_FOLDER_CACHE = 2;     // $XDG_CACHE_HOME, else ~/.cache

// Copies the folder's absolute path, ending in the separator, into path and returns its length.
// 0 with path "" when there is none: no home folder is known, or the only one is the file-system
// root (a user without a home of their own), or it does not fit size. The folder is not made.
DWORD GetUserFolderA(int folder, LPSTR path, DWORD size);
