#pragma once
// Whether two names, or a name and an open file, are one file: the volume and the file index
// decide, however the file is reached (a link, a second hard link, another spelling of the path).

#include "framework/CString.h"
#include "platform/Win32Types.h"

// False when either cannot be opened.
bool IsSameFile(const CString& first, const CString& second);
// True when path leads to the open file.
bool IsFileNamed(HANDLE file, const CString& path);
