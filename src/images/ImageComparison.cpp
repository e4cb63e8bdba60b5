/*
 * Compares two images byte by byte and writes the differences as text, with addresses padded to
 * one width so that the lines align.
 */
#include "images/ImageComparison.h"

#include <algorithm>

namespace
{
int AddressDigits(std::size_t size)
{
    int digits = 1;
    // Counts the digits of the last address, not of the size: 256 bytes end at FF and need 2, 257
    // end at 100 and need 3.
    for (std::size_t last = size > 0 ? size - 1 : 0; last >= 16; last /= 16)
        ++digits;
    return digits;
}

// value in upper-case hexadecimal, digits wide with leading zeros.
std::string Hex(std::size_t value, int digits)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (auto place = text.rbegin(); place != text.rend() && value != 0; ++place, value >>= 4)
        *place = DIGITS[value & 15];
    return text;
}
} // namespace

std::string AddressText(std::size_t address, std::size_t size)
{
    return Hex(address, AddressDigits(size));
}

std::vector<std::string> DifferenceLines(std::span<const std::uint8_t> file,
                                         std::span<const std::uint8_t> chip, std::size_t limit)
{
    // Only the common length is compared; the longer image's tail yields no line.
    const std::size_t size = std::min(file.size(), chip.size());
    std::vector<std::string> lines;
    std::size_t more = 0;
    for (std::size_t address = 0; address < size; ++address)
    {
        if (file[address] == chip[address])
            continue;
        // Past the limit differences are only counted: 5 with a limit of 3 give three lines and
        // "... and 2 more".
        if (lines.size() == limit)
        {
            ++more;
            continue;
        }
        lines.push_back(AddressText(address, size) + ": file " + Hex(file[address], 2) + ", chip " +
                        Hex(chip[address], 2));
    }
    if (more > 0)
        lines.push_back("... and " + std::to_string(more) + " more");
    return lines;
}
