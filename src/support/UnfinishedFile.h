#pragma once
// A file that is written beside the file it will replace, under a name of this process's own, and
// renamed over it only once complete. Its name has a random part, so that nobody can know it before
// the file is there, and it is made only where nothing has that name: nothing that another user
// puts in the folder (a link above all) can redirect it. It is locked while it is written, so that
// a later writer beside it can tell one whose writer is gone (and remove it) from one that another
// running copy of the program is writing (and leave it).

#include "framework/CString.h"
#include "platform/Win32Types.h"

// A name for target's unfinished file, in target's folder: "." + target's name + "." + the process
// id + "." + 16 random hexadecimal digits + suffix, a new one at every call. A name that would
// exceed the file system's limit keeps only the front of target's name, followed by "~" and a hash
// of the whole name, so that two targets never share one.
CString GetUnfinishedFilePath(const CString& target, const char* suffix);

// Removes the unfinished files of other processes for target whose lock can be taken: their
// writer has ended without finishing them. Those named before names had a random part
// ("." + target's name + "." + the process id + suffix) too.
void RemoveAbandonedFiles(const CString& target, const char* suffix);

// Makes a new unfinished file for target, where nothing had its name (another name is taken when
// one had), and locks it for as long as the handle stays open; path receives its name. NULL when
// it cannot be made (the file layer has reported why).
HANDLE CreateUnfinishedFile(const CString& target, const char* suffix, CString& path);
