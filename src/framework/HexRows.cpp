/*
 * Formats bytes for a hex view and for the clipboard. The functions keep no state, and a row
 * number becomes an address by multiplying with kBytesPerRow, so rows count from 0. ByteText and
 * TextOf format one byte each; HexText and RowText build on them.
 */
#include "framework/HexRows.h"

#include <algorithm>

namespace HexRows
{
namespace
{
constexpr char kDigits[] = "0123456789ABCDEF";
constexpr int kMinimumAddressDigits = 4;
} // namespace

int RowCount(std::size_t size)
{
    // Rounds up, so a partly filled row counts: 17 bytes give 2 rows, 0 bytes give none.
    return static_cast<int>((size + kBytesPerRow - 1) / kBytesPerRow);
}

std::string AddressText(int row, std::size_t size)
{
    int digits = 1;
    // The width follows the last address, not the size: 65536 bytes end at FFFF and need four
    // digits, 65537 need five.
    for (std::size_t last = size > 0 ? size - 1 : 0; last >= 16; last /= 16)
        ++digits;
    std::string text(static_cast<std::size_t>(std::max(digits, kMinimumAddressDigits)), '0');
    std::size_t address = static_cast<std::size_t>(row) * kBytesPerRow;
    // Fills from the right over the zeros: row 18 is address 0x120 and becomes "0120".
    for (auto place = text.rbegin(); place != text.rend() && address != 0; ++place, address >>= 4)
        *place = kDigits[address & 15];
    return text;
}

std::string ByteText(BYTE byte)
{
    return {kDigits[byte >> 4], kDigits[byte & 15]};
}

char TextOf(BYTE byte)
{
    return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
}

std::string RowText(std::span<const BYTE> bytes, int row)
{
    const std::size_t first = static_cast<std::size_t>(row) * kBytesPerRow;
    std::string text;
    // A short last row yields fewer characters, and a row past the end yields an empty text.
    for (std::size_t index = first; index < bytes.size() && index < first + kBytesPerRow; ++index)
        text += TextOf(bytes[index]);
    return text;
}

std::string HexText(std::span<const BYTE> bytes)
{
    std::string text;
    for (std::size_t index = 0; index < bytes.size(); ++index)
    {
        // The separator precedes each byte but the first, so the text never ends in a space or
        // line break.
        if (index > 0)
            text += index % kBytesPerRow == 0 ? '\n' : ' ';
        text += ByteText(bytes[index]);
    }
    return text;
}
} // namespace HexRows
