#pragma once
// Intel HEX files: the reader takes every record type (00 data, 01 end, 02 and 04 address bases,
// 03 and 05 start addresses); the writer gives 16 data bytes a record.

#include "images/ImageFormats.h"
#include "images/RecordText.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The image that text sets where placement says (the fill byte where it sets nothing); false with a
// message that names the line when a record is malformed, has a bad checksum, lies outside the
// image or overlaps another with different bytes, or when the end record is missing.
bool ReadIntelHex(std::string_view text, const RecordPlacement& placement, std::vector<std::uint8_t>& image,
                  std::string& error);

// The file of image from the head's record address: an 04 record only where the upper address
// changes (none below 64 KB), and no record across a 64 KB boundary. Intel HEX has no header.
std::string WriteIntelHex(std::span<const std::uint8_t> image, const ImageFileHead& head);
