/*
 * Splits paths at their last separator, ends folder names in one and completes relative paths, by
 * text alone except for GetFullPathNameA.
 */
#include "support/Paths.h"

#include "platform/Extensions.h"
#include "platform/Files.h"

#include <string>

CString GetFolderPart(CString path)
{
    // ReverseFind gives -1 when there is no separator, so 0 characters are taken.
    return path.Left(path.ReverseFind(PATH_SEPARATOR) + 1);
}

CString GetFileNamePart(CString path)
{
    return path.Mid(path.ReverseFind(PATH_SEPARATOR) + 1);
}

CString GetFullPath(const CString& path)
{
    if (path.IsEmpty() || !::PathIsRelativeA(path))
        return path;
    const DWORD size = GetFullPathNameA(path, 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::string full(size, '\0');
    const DWORD length = GetFullPathNameA(path, size, full.data(), nullptr);
    // size counts the closing NUL, a length that fitted does not; length >= size means that the
    // path outgrew the buffer between the two calls.
    if (length == 0 || length >= size)
        return path;
    full.resize(length);
    return full.c_str();
}

void AppendBackslash(CString& path)
{
    if (path.IsEmpty() || path[path.GetLength() - 1] != PATH_SEPARATOR)
        path += PATH_SEPARATOR;
}
