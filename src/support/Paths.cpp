#include "support/Paths.h"

#include "platform/Extensions.h"
#include "platform/Files.h"

CString GetFolderPart(CString path)
{
    return path.Left(path.ReverseFind(PATH_SEPARATOR) + 1);
}

CString GetFileNamePart(CString path)
{
    return path.Mid(path.ReverseFind(PATH_SEPARATOR) + 1);
}

void AppendBackslash(CString& path)
{
    if (path.IsEmpty() || path[path.GetLength() - 1] != PATH_SEPARATOR)
        path += PATH_SEPARATOR;
}
