#pragma once
// The user's folders: the settings folder (where the settings go when the program's folder cannot
// hold them), the documents folder and the cache folder.

#include "platform/Win32Types.h"

#include <string>

enum class UserFolder
{
    Settings,  // Windows: %APPDATA%
    Documents, // Windows: the shell's documents folder
    Cache,     // Windows: %LOCALAPPDATA%
};

// The folder's full path without a trailing separator; empty when the system names none.
std::string GetUserFolder(UserFolder folder);
