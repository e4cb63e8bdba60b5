/*
 * Moves files to the trash and locates the documents folder behind the Windows shell calls. An
 * ITEMIDLIST here merely holds a path: SHGetSpecialFolderLocation creates it, SHGetPathFromIDListA
 * copies the path out, and the caller must release it with ILFree.
 */
#include "platform/Shell.h"

#include "platform/posix/shell/Trash.h"
#include "platform/posix/shell/XdgFolders.h"

#include <cstring>
#include <string>

struct ITEMIDLIST
{
    std::string path;
};

namespace
{
// The shell's code for a file it could not move (DE_INVALIDFILES).
constexpr int MOVE_REFUSED = 0x7C;
} // namespace

int SHFileOperationA(LPSHFILEOPSTRUCTA operation)
{
    if (operation == nullptr || operation->wFunc != FO_DELETE || (operation->fFlags & FOF_ALLOWUNDO) == 0 ||
        operation->pFrom == nullptr)
        return ERROR_INVALID_PARAMETER;
    operation->fAnyOperationsAborted = FALSE;
    // The names follow one another, each with its NUL, and an empty one ends the list: "a\0b\0\0".
    // The first refusal stops the loop; names before it stay moved.
    for (const char* name = operation->pFrom; *name != '\0'; name += std::strlen(name) + 1)
    {
        if (!MoveToTrash(name))
            return MOVE_REFUSED;
    }
    return 0;
}

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* list)
{
    if (list == nullptr)
        return E_INVALIDARG;
    *list = nullptr;
    if (csidl != CSIDL_PERSONAL)
        return E_INVALIDARG;
    const std::string folder = DocumentsFolder();
    if (folder.empty())
        return E_FAIL;
    *list = new ITEMIDLIST{folder};
    return S_OK;
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path)
{
    if (path == nullptr)
        return FALSE;
    path[0] = '\0';
    // The path must leave room for its NUL in a buffer of MAX_PATH characters.
    if (list == nullptr || list->path.empty() || list->path.size() >= MAX_PATH)
        return FALSE;
    std::memcpy(path, list->path.c_str(), list->path.size() + 1);
    return TRUE;
}

void ILFree(LPITEMIDLIST list)
{
    delete list;
}
