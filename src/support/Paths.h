#pragma once
// Taking paths apart at the platform's separator.

#include "framework/CString.h"

// Everything up to and including the last separator; "" when the path holds none.
CString GetFolderPart(CString path);
// Everything behind the last separator; the whole path when it holds none.
CString GetFileNamePart(CString path);
// Appends the separator unless the path already ends in one; "" becomes the separator alone.
void AppendBackslash(CString& path);
