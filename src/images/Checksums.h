#pragma once
// The checksums that ROM dumps are compared by.

#include <cstdint>
#include <span>
#include <string>

// The CRC-32 of zlib, PNG and Ethernet (reflected polynomial EDB88320, start and end inverted).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

// The sum of all bytes modulo 65536, as ROM lists quote it.
std::uint16_t Sum16(std::span<const std::uint8_t> bytes);

// "CRC-32 XXXXXXXX, sum-16 XXXX".
std::string ChecksumLine(std::span<const std::uint8_t> bytes);
