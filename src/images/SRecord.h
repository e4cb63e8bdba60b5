#pragma once
// Motorola S-record files: the reader takes S0 to S9 (S4 is reserved and refused; S5 and S6 are
// checked against the number of data records); the writer gives S1 records (S2 above 64 KB) of 16
// data bytes and the matching end record.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The image of chipSize bytes that text sets (FF where it sets nothing); false with a message that
// names the line when a record is malformed, has a bad checksum, lies beyond the chip or overlaps
// another with different bytes, or when the end record is missing.
bool ReadSRecord(std::string_view text, std::size_t chipSize, std::vector<std::uint8_t>& image,
                 std::string& error);

std::string WriteSRecord(std::span<const std::uint8_t> image);
