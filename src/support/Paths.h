#pragma once
// Taking paths apart at the platform's separator.

#include "framework/CString.h"

// Everything up to and including the last separator; "" when the path holds none.
CString GetFolderPart(CString path);
// Everything behind the last separator; the whole path when it holds none.
CString GetFileNamePart(CString path);
// Appends the separator unless the path already ends in one; "" becomes the separator alone.
void AppendBackslash(CString& path);
// The full path of a path relative to the current folder; the path itself when it is full, empty
// or cannot be made full.
CString GetFullPath(const CString& path);
