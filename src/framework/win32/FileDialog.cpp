#include "framework/win32/FileDialog.h"

#include <commdlg.h>

namespace
{
// The filters as the common dialog takes them: title, zero, patterns separated by ";", zero, and
// a second zero at the end.
std::string FilterList(const std::vector<FileDialogRequest::Filter>& filters)
{
    std::string list;
    for (const FileDialogRequest::Filter& filter : filters)
    {
        list.append(filter.Title).push_back('\0');
        for (std::size_t index = 0; index < filter.Patterns.size(); ++index)
            list.append(index > 0 ? ";" : "").append(filter.Patterns[index]);
        list.push_back('\0');
    }
    list.push_back('\0');
    return list;
}
} // namespace

bool RunFileDialog(HWND owner, const FileDialogRequest& request, std::string& chosen)
{
    const std::string filters = FilterList(request.Filters);
    // The path starts the dialog in its folder with its name; the program's UTF-8 code page makes
    // the A functions take and give UTF-8.
    std::string path = request.InitialPath;
    path.resize(32768, '\0');
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = request.Filters.empty() ? nullptr : filters.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrTitle = request.Title.empty() ? nullptr : request.Title.c_str();
    // The current folder stays the same; a save asks before a replace only where the program does
    // not ask itself.
    dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                   (request.Save ? 0 : OFN_FILEMUSTEXIST) |
                   (request.ConfirmReplace ? OFN_OVERWRITEPROMPT : 0);
    const BOOL chose = request.Save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
    if (!chose)
        return false;
    chosen = path.c_str();
    return true;
}
