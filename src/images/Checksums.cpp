/*
 * Computes both checksums in one pass over the bytes, the CRC with a table built at compile time.
 */
#include "images/Checksums.h"

#include <array>
#include <cstdio>

namespace
{
constexpr std::array<std::uint32_t, 256> CRC_TABLE = []
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t index = 0; index < table.size(); ++index)
    {
        std::uint32_t value = index;
        // One step per bit: index 1 ends as 0x77073096.
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        table[index] = value;
    }
    return table;
}();
} // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : bytes)
        crc = CRC_TABLE[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    // No bytes at all give 0, the inverted start value.
    return ~crc;
}

std::uint16_t Sum16(std::span<const std::uint8_t> bytes)
{
    std::uint16_t sum = 0;
    // The cast drops the carry: 0xFFFF + 2 becomes 1.
    for (std::uint8_t byte : bytes)
        sum = static_cast<std::uint16_t>(sum + byte);
    return sum;
}

std::string ChecksumLine(std::span<const std::uint8_t> bytes)
{
    char line[40];
    // 28 characters and the terminating zero, well within the buffer.
    std::snprintf(line, sizeof line, "CRC-32 %08X, sum-16 %04X", static_cast<unsigned>(Crc32(bytes)),
                  static_cast<unsigned>(Sum16(bytes)));
    return line;
}
