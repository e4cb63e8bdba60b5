// The user's folders on Windows, as the shell names them.

#include "platform/UserFolders.h"

#include <shlobj.h>

namespace
{
int FolderId(UserFolder folder)
{
    switch (folder)
    {
    case UserFolder::Settings:
        return CSIDL_APPDATA;
    case UserFolder::Documents:
        return CSIDL_PERSONAL;
    case UserFolder::Cache:
        return CSIDL_LOCAL_APPDATA;
    }
    return CSIDL_APPDATA;
}
} // namespace

std::string GetUserFolder(UserFolder folder)
{
    char path[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, FolderId(folder), nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return path;
}
