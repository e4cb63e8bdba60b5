// The file-system path of a shell folder, such as the user's documents folder.
#include "support/Paths.h"
#include "system/c_System.h"

bool c_System::GetShellFolder(int csidl, CString* path)
{
    *path = "";
    char buffer[MAX_PATH] = "";
    LPITEMIDLIST list = nullptr;
    if (::SHGetSpecialFolderLocation(nullptr, csidl, &list) == S_OK)
    {
        ::SHGetPathFromIDListA(list, buffer);
        ::ILFree(list);
    }
    if (buffer[0] == '\0')
        return false;
    *path = buffer;
    AppendBackslash(*path);
    return true;
}
