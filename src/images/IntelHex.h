#pragma once
// Intel HEX files: the reader takes every record type (00 data, 01 end, 02 and 04 address bases,
// 03 and 05 start addresses); the writer gives 16 data bytes a record.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The image of chipSize bytes that text sets (FF where it sets nothing); false with a message that
// names the line when a record is malformed, has a bad checksum, lies beyond the chip or overlaps
// another with different bytes, or when the end record is missing.
bool ReadIntelHex(std::string_view text, std::size_t chipSize, std::vector<std::uint8_t>& image,
                  std::string& error);

// The file of image: an 04 record only where the upper address changes (none below 64 KB).
std::string WriteIntelHex(std::span<const std::uint8_t> image);
