// The user's folders on Windows, as the shell names them.

#include "platform/UserFolders.h"

#include "platform/Extensions.h"

#include <cstring>
#include <shlobj.h>

namespace
{
int FolderId(int folder)
{
    switch (folder)
    {
    case USER_FOLDER_DOCUMENTS:
        return CSIDL_PERSONAL;
    case USER_FOLDER_CACHE:
        return CSIDL_LOCAL_APPDATA;
    default:
        return CSIDL_APPDATA;
    }
}
} // namespace

DWORD GetUserFolderA(int folder, LPSTR path, DWORD size)
{
    if (path == nullptr || size == 0)
        return 0;
    path[0] = '\0';
    char found[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, FolderId(folder), nullptr, SHGFP_TYPE_CURRENT, found)) ||
        found[0] == '\0')
        return 0;
    size_t length = std::strlen(found);
    const bool endsInSeparator = found[length - 1] == PATH_SEPARATOR;
    // The separator that may have to be added, and the terminating zero.
    if (length + (endsInSeparator ? 0 : 1) + 1 > size)
        return 0;
    std::memcpy(path, found, length);
    if (!endsInSeparator)
        path[length++] = PATH_SEPARATOR;
    path[length] = '\0';
    return static_cast<DWORD>(length);
}
