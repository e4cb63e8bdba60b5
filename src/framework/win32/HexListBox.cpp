/*
 * Keeps copies of the chip's and the file's bytes and draws them row by row into an owner-drawn
 * list box. The list box knows only a row count and which rows are selected; the byte within the
 * row is kept here in selected. Select sets both from the program's side, FollowSelection brings
 * the byte after the list box's caret, and Selection joins the two into a byte range. Draw reads
 * the same state, so a change of selected shows only once the row is drawn again.
 */
#include "framework/win32/HexListBox.h"

#include "framework/HexRows.h"

#include <algorithm>
#include <optional>
#include <string>

namespace
{
constexpr COLORREF kDifferenceText = RGB(0xB0, 0x00, 0x00);

// The caller owns the font, and must select it out of the device context before deleting it. The
// negative height asks for characters 12 units high, without the internal leading.
HFONT FixedFont(bool bold)
{
    return CreateFontW(-12, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                       L"Courier New");
}

// The text with blanks before it.
std::string After(std::size_t blanks, std::string text)
{
    text.insert(0, blanks, ' ');
    return text;
}

// Draws text at x in the font and colour, on the background where one is given; returns the x
// behind it.
int DrawPiece(HDC dc, int x, int y, const std::string& text, HFONT font, COLORREF colour,
              std::optional<COLORREF> background = std::nullopt)
{
    SelectObject(dc, font);
    SetTextColor(dc, colour);
    SetBkMode(dc, background ? OPAQUE : TRANSPARENT);
    if (background)
        SetBkColor(dc, *background);
    TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
    // The width is measured in the font still selected from above, so pieces in bold and plain
    // line up behind each other.
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return x + size.cx;
}
} // namespace

void HexListBox::SetBytes(HWND list, std::span<const BYTE> chipBytes, std::span<const BYTE> fileBytes)
{
    chip.assign(chipBytes.begin(), chipBytes.end());
    file.assign(fileBytes.begin(), fileBytes.end());
    // An address from the old bytes could lie outside the new ones, so no byte is chosen until
    // Select or FollowSelection.
    selected = -1;
    SendMessageW(list, LB_SETCOUNT, static_cast<WPARAM>(HexRows::RowCount(chip.size())), 0);
}

void HexListBox::Select(HWND list, int address)
{
    selected = address;
    const int row = address / HexRows::kBytesPerRow;
    // In a list with extended selection, -1 here takes the selection off all rows, so that the
    // next message leaves one row selected.
    SendMessageW(list, LB_SETSEL, FALSE, -1);
    SendMessageW(list, LB_SETSEL, TRUE, row);
    // FollowSelection reads the caret, so it must stand on the same row as the selection.
    SendMessageW(list, LB_SETCARETINDEX, static_cast<WPARAM>(row), FALSE);
    RECT client{};
    GetClientRect(list, &client);
    // At least 1, as the height is divided by below and an error comes back negative.
    const auto rowHeight = std::max<LRESULT>(1, SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    const auto rowsInSight = static_cast<int>((client.bottom - client.top) / rowHeight);
    // With row 40 and 20 rows in sight the top row becomes 30; rows near the start stop at 0.
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(std::max(0, row - rowsInSight / 2)), 0);
    // Another byte of the same row leaves the list box's own selection as it was, so the redraw is
    // asked for here.
    InvalidateRect(list, nullptr, FALSE);
}

void HexListBox::FollowSelection(HWND list)
{
    const auto row = static_cast<int>(SendMessageW(list, LB_GETCARETINDEX, 0, 0));
    if (row < 0 || chip.empty())
        return;
    const int column = selected >= 0 ? selected % HexRows::kBytesPerRow : 0;
    // With 16 bytes a row, byte 37 is in column 5, and moving to row 4 gives 69. If the chip ends
    // at 66 bytes, the last address, 65, is taken instead.
    selected = std::min(row * HexRows::kBytesPerRow + column, static_cast<int>(chip.size()) - 1);
}

bool HexListBox::Selection(HWND list, int& first, int& count) const
{
    const auto rows = static_cast<int>(SendMessageW(list, LB_GETSELCOUNT, 0, 0));
    if (rows <= 0 || selected < 0)
        return false;
    if (rows == 1)
    {
        first = selected;
        count = 1;
        return true;
    }
    std::vector<int> chosen(static_cast<std::size_t>(rows));
    SendMessageW(list, LB_GETSELITEMS, static_cast<WPARAM>(rows), reinterpret_cast<LPARAM>(chosen.data()));
    // Gaps between the chosen rows are included. With 16 bytes a row and 70 bytes in the chip,
    // choosing rows 2 and 4 gives first 32 and count min(80, 70) - 32 = 38, row 3 among them.
    const auto [low, high] = std::minmax_element(chosen.begin(), chosen.end());
    first = *low * HexRows::kBytesPerRow;
    count = std::min((*high + 1) * HexRows::kBytesPerRow, static_cast<int>(chip.size())) - first;
    return true;
}

void HexListBox::Draw(const DRAWITEMSTRUCT& item) const
{
    const int row = static_cast<int>(item.itemID);
    const bool chosen = (item.itemState & ODS_SELECTED) != 0;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(chosen ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // An empty list can ask for item -1, which gets the background alone.
    if (row < 0 || row >= HexRows::RowCount(chip.size()))
        return;
    const HFONT plain = FixedFont(false);
    const HFONT bold = FixedFont(true);
    const HGDIOBJ old = SelectObject(item.hDC, plain);
    const COLORREF text = GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    const int y = item.rcItem.top;
    int x = DrawPiece(item.hDC, item.rcItem.left + 2, y, HexRows::AddressText(row, chip.size()), plain, text);
    // The chosen byte of a row selected alone, the byte that Copy takes.
    const bool alone = chosen && SendMessageW(item.hwndItem, LB_GETSELCOUNT, 0, 0) == 1;
    bool rowDiffers = false;
    const std::size_t first = static_cast<std::size_t>(row) * HexRows::kBytesPerRow;
    for (std::size_t at = first; at < first + HexRows::kBytesPerRow && at < chip.size(); ++at)
    {
        // Bytes beyond the file's end do not count as different.
        const bool differs = at < file.size() && file[at] != chip[at];
        const bool marked = alone && static_cast<int>(at) == selected;
        rowDiffers = rowDiffers || differs;
        x = DrawPiece(item.hDC, x, y, " ", plain, text);
        // The difference colour wins over both the highlight's and the chosen byte's text colour;
        // the chosen byte still shows by its background.
        x = DrawPiece(item.hDC, x, y, HexRows::ByteText(chip[at]), differs ? bold : plain,
                      differs ? kDifferenceText : (marked ? GetSysColor(COLOR_WINDOWTEXT) : text),
                      marked ? std::optional(GetSysColor(COLOR_WINDOW)) : std::nullopt);
    }
    x = DrawPiece(item.hDC, x, y, After(3, HexRows::RowText(chip, row)), plain, text);
    if (rowDiffers)
    {
        x = DrawPiece(item.hDC, x, y, "   file", plain, text);
        for (std::size_t at = first; at < first + HexRows::kBytesPerRow && at < file.size(); ++at)
            x = DrawPiece(item.hDC, x, y, After(1, HexRows::ByteText(file[at])),
                          file[at] != chip[at] ? bold : plain, file[at] != chip[at] ? kDifferenceText : text);
    }
    // A font must not be deleted while it is selected, so the old one goes back first.
    SelectObject(item.hDC, old);
    DeleteObject(plain);
    DeleteObject(bold);
}
