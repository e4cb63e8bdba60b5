#pragma once
// Motorola S-record files: the reader takes S0 to S9 (S4 is reserved and refused; S5 and S6 are
// checked against the number of data records); the writer gives a header, data records of 16
// bytes, their count and the matching termination record, as other tools write and read them.

#include "images/ImageFormats.h"
#include "images/RecordText.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The image that text sets where placement says (the fill byte where it sets nothing); false with a
// message that names the line when a record is malformed, has a bad checksum, lies outside the
// image or overlaps another with different bytes, or when the file ends with neither a termination
// record (S7, S8, S9) nor a count record (S5, S6), as a cut-off file does.
bool ReadSRecord(std::string_view text, const RecordPlacement& placement, std::vector<std::uint8_t>& image,
                 std::string& error);

// The file of image from the head's record address: S0 with the header as its data, then S1, S2
// or S3 records, the narrowest that hold the last address but at least as wide as the head asks
// (2 to 4 bytes), S5 (S6 above 65535 records) and S9, S8 or S7.
std::string WriteSRecord(std::span<const std::uint8_t> image, const ImageFileHead& head);
