/*
 * Compares two images byte by byte over their common length and lists the differences as text, up
 * to a limit, followed by a count of the rest.
 */
#include "programs/ImageComparison.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Hex digits of the last address, not of the size: 65536 bytes end at FFFF and give 4. An empty
// image gives 1.
int AddressDigits(std::size_t size)
{
    int digits = 1;
    for (std::size_t last = size > 0 ? size - 1 : 0; last >= 16; last /= 16)
        ++digits;
    return digits;
}
} // namespace

std::vector<std::string> DifferenceLines(std::span<const std::uint8_t> file,
                                         std::span<const std::uint8_t> chip, std::size_t limit)
{
    const std::size_t size = std::min(file.size(), chip.size());
    const int digits = AddressDigits(size);
    std::vector<std::string> lines;
    std::size_t more = 0;
    for (std::size_t address = 0; address < size; ++address)
    {
        if (file[address] == chip[address])
            continue;
        // The scan goes on past the limit to count the rest; a limit of 0 yields only the count.
        if (lines.size() == limit)
        {
            ++more;
            continue;
        }
        char line[48];
        std::snprintf(line, sizeof line, "%0*zX: file %02X, chip %02X", digits, address,
                      static_cast<unsigned>(file[address]), static_cast<unsigned>(chip[address]));
        lines.emplace_back(line);
    }
    if (more > 0)
        lines.push_back("... and " + std::to_string(more) + " more");
    return lines;
}
