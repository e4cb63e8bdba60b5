/*
 * Gives dialog code plain functions over the active backend's desktop services. They turn bool
 * results into BOOL and null texts into empty ones, and the taskbar, active window and
 * notification calls answer a null dialog without asking the backend.
 */
#include "framework/DesktopFunctions.h"

#include "framework/WindowBackend.h"

namespace
{
const char* OrEmpty(LPCSTR text)
{
    return text != nullptr ? text : "";
}
} // namespace

BOOL SetTaskbarProgress(HWND dialog, int percent)
{
    if (dialog == nullptr)
        return FALSE;
    ActiveBackend().SetTaskbarProgress(dialog, percent);
    // Says only that the request was passed on; the backend's call yields no result to check here.
    return TRUE;
}

BOOL IsActiveWindow(HWND dialog)
{
    return dialog != nullptr && ActiveBackend().IsActiveWindow(dialog) ? TRUE : FALSE;
}

void NotifyUser(HWND dialog, LPCSTR title, LPCSTR text)
{
    if (dialog != nullptr)
        ActiveBackend().NotifyUser(dialog, OrEmpty(title), OrEmpty(text));
}

BOOL HexViewSetBytes(HWND view, std::span<const BYTE> chip, std::span<const BYTE> file)
{
    return ActiveBackend().HexViewSetBytes(view, chip, file) ? TRUE : FALSE;
}

BOOL HexViewSelect(HWND view, int address)
{
    return ActiveBackend().HexViewSelect(view, address) ? TRUE : FALSE;
}

BOOL HexViewGetSelection(HWND view, int* first, int* count)
{
    // Locals receive the selection, so the caller may pass null for either value, and on failure
    // neither output is touched.
    int start = 0;
    int length = 0;
    if (!ActiveBackend().HexViewGetSelection(view, start, length))
        return FALSE;
    if (first != nullptr)
        *first = start;
    if (count != nullptr)
        *count = length;
    return TRUE;
}

BOOL SetClipboardText(HWND owner, LPCSTR text)
{
    return ActiveBackend().SetClipboardText(owner, OrEmpty(text)) ? TRUE : FALSE;
}

BOOL AskSaveFileName(HWND owner, LPCSTR title, LPCSTR proposal, std::string* path)
{
    std::string chosen;
    // The pointer is tested first, so no dialog opens when its answer could not be delivered. A
    // refusal leaves the caller's path unchanged.
    if (path == nullptr || !ActiveBackend().AskSaveFileName(owner, OrEmpty(title), OrEmpty(proposal), chosen))
        return FALSE;
    *path = chosen;
    return TRUE;
}

void OfferRecentFiles(HWND edit, const std::vector<std::string>& files)
{
    ActiveBackend().OfferRecentFiles(edit, files);
}
