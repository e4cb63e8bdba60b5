/*
 * Asks for a file through the backend and keeps the chosen path. DoModal packs the start path and
 * the parsed filters into one request. Pieces splits both levels of the filter text, first at the
 * bars and then at the semicolons.
 */
#include "framework/CFileDialog.h"

#include "framework/WindowBackend.h"

#include <string_view>

namespace
{
// The pieces of text between the "|"s, up to the empty one that ends the list.
std::vector<std::string> Pieces(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    while (!text.empty())
    {
        const std::size_t end = text.find(separator);
        const std::string_view piece = text.substr(0, end);
        // An empty piece ends the list only between bars. Between semicolons it is skipped, so
        // "*.bin;;*.hex" gives two patterns.
        if (piece.empty() && separator == '|')
            break;
        if (!piece.empty())
            pieces.emplace_back(piece);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return pieces;
}

std::vector<FileDialogRequest::Filter> FiltersOf(std::string_view filter)
{
    const std::vector<std::string> pieces = Pieces(filter, '|');
    std::vector<FileDialogRequest::Filter> filters;
    // Steps over title and patterns in pairs; a last title without patterns is dropped, so three
    // pieces give one filter.
    for (std::size_t index = 0; index + 1 < pieces.size(); index += 2)
        filters.push_back({pieces[index], Pieces(pieces[index + 1], ';')});
    return filters;
}
} // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, const char* fileName, const char* filter, CWnd* parent)
    : m_Open(openFileDialog != FALSE), m_FileName(fileName != nullptr ? fileName : ""),
      m_Filter(filter != nullptr ? filter : ""), m_Parent(parent)
{
}

INT_PTR CFileDialog::DoModal()
{
    FileDialogRequest request;
    request.Save = !m_Open;
    request.InitialPath = m_FileName.Str();
    request.Filters = FiltersOf(m_Filter.Str());
    std::string chosen;
    const HWND owner = m_Parent != nullptr ? m_Parent->GetSafeHwnd() : nullptr;
    if (!ActiveBackend().ShowFileDialog(owner, request, chosen) || chosen.empty())
        return IDCANCEL;
    // Set only on success, so a cancelled dialog leaves the earlier path in place.
    m_PathName = chosen.c_str();
    return IDOK;
}
