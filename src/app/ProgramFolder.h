#pragma once
// Where the settings file and the debug file live.

#include "framework/CString.h"

// The program's own folder (given with its trailing separator) when files can be made there, as
// in a build tree or an unpacked folder; otherwise, as for a program installed under /usr, the
// program's folder below the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config),
// which is made when missing. An override, when set, wins.
CString GetProgramFolder(const CString& moduleFolder);

// Makes GetProgramFolder answer folder (with its trailing separator); empty ends the override.
// Lets a test or an embedding program keep its settings apart.
void SetProgramFolderOverride(const CString& folder);
