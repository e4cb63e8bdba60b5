#pragma once
// A file that is written beside the file it will replace, under a name of this process's own, and
// renamed over it only once complete. It is locked while it is written, so that a later writer
// beside it can tell one whose writer is gone (and remove it) from one that another running copy
// of the program is writing (and leave it).

#include "framework/CString.h"
#include "platform/Win32Types.h"

// The file that writing to path replaces: path's final target when path is a symbolic link (the
// link stays a link), else path itself. "" when the links cannot be followed.
CString GetReplacedFile(const CString& path);

// The unfinished file for target, in target's folder: "." + target's name + "." + the process id
// + suffix. A name that would exceed the file system's limit keeps only the front of target's
// name, followed by "~" and a hash of the whole name, so that two targets never share one.
CString GetUnfinishedFilePath(const CString& target, const char* suffix);

// Removes the unfinished files of other processes for target whose lock can be taken: their
// writer has ended without finishing them.
void RemoveAbandonedFiles(const CString& target, const char* suffix);

// Creates the unfinished file (an old one of this name goes first) and locks it for as long as the
// handle stays open; NULL when it cannot be created (the file layer has reported why).
HANDLE CreateUnfinishedFile(const CString& path);
