#include "framework/win32/HexListBox.h"

#include "framework/HexRows.h"

#include <algorithm>
#include <string>

namespace
{
constexpr COLORREF kDifferenceText = RGB(0xB0, 0x00, 0x00);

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

// Draws text at x in the font and colour; returns the x behind it.
int DrawPiece(HDC dc, int x, int y, const std::string& text, HFONT font, COLORREF colour)
{
    SelectObject(dc, font);
    SetTextColor(dc, colour);
    TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return x + size.cx;
}
} // namespace

void HexListBox::SetBytes(HWND list, std::span<const BYTE> chipBytes, std::span<const BYTE> fileBytes)
{
    chip.assign(chipBytes.begin(), chipBytes.end());
    file.assign(fileBytes.begin(), fileBytes.end());
    selected = -1;
    SendMessageW(list, LB_SETCOUNT, static_cast<WPARAM>(HexRows::RowCount(chip.size())), 0);
}

void HexListBox::Select(HWND list, int address)
{
    selected = address;
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(address / HexRows::kBytesPerRow), 0);
    InvalidateRect(list, nullptr, FALSE);
}

void HexListBox::FollowSelection(HWND list)
{
    const auto row = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
    if (row < 0)
        return;
    const int column = selected >= 0 ? selected % HexRows::kBytesPerRow : 0;
    selected = std::min(row * HexRows::kBytesPerRow + column, static_cast<int>(chip.size()) - 1);
}

void HexListBox::Draw(const DRAWITEMSTRUCT& item) const
{
    const int row = static_cast<int>(item.itemID);
    const bool chosen = (item.itemState & ODS_SELECTED) != 0;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(chosen ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (row < 0 || row >= HexRows::RowCount(chip.size()))
        return;
    const HFONT plain = FixedFont(false);
    const HFONT bold = FixedFont(true);
    const HGDIOBJ old = SelectObject(item.hDC, plain);
    SetBkMode(item.hDC, TRANSPARENT);
    const COLORREF text = GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    const int y = item.rcItem.top;
    int x = DrawPiece(item.hDC, item.rcItem.left + 2, y, HexRows::AddressText(row, chip.size()), plain, text);
    bool rowDiffers = false;
    const std::size_t first = static_cast<std::size_t>(row) * HexRows::kBytesPerRow;
    for (std::size_t at = first; at < first + HexRows::kBytesPerRow && at < chip.size(); ++at)
    {
        const bool differs = at < file.size() && file[at] != chip[at];
        rowDiffers = rowDiffers || differs;
        x = DrawPiece(item.hDC, x, y, After(1, HexRows::ByteText(chip[at])), differs ? bold : plain,
                      differs ? kDifferenceText : text);
    }
    x = DrawPiece(item.hDC, x, y, After(3, HexRows::RowText(chip, row)), plain, text);
    if (rowDiffers)
    {
        x = DrawPiece(item.hDC, x, y, "   file", plain, text);
        for (std::size_t at = first; at < first + HexRows::kBytesPerRow && at < file.size(); ++at)
            x = DrawPiece(item.hDC, x, y, After(1, HexRows::ByteText(file[at])),
                          file[at] != chip[at] ? bold : plain, file[at] != chip[at] ? kDifferenceText : text);
    }
    SelectObject(item.hDC, old);
    DeleteObject(plain);
    DeleteObject(bold);
}
