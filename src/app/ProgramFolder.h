#pragma once
// Where the settings file and the debug file live.

#include "framework/CString.h"

// The program's own folder (given with its trailing separator) when files can be made there and it
// is not a folder named bin, as an unpacked folder; otherwise, as for a program installed under
// /usr or built into a bin folder, the program's folder below the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config of the home folder, which the user database names when HOME
// is unset), which is made when missing; the program's own folder again when the user has none.
// Whether files can be made in the program's folder is found out by making one there, under a
// name of this process's own, and removing it at once. An override, when set, wins.
CString GetProgramFolder(const CString& moduleFolder);

// Makes GetProgramFolder answer folder (with its trailing separator); empty ends the override.
// Lets a test or an embedding program keep its settings apart.
void SetProgramFolderOverride(const CString& folder);
