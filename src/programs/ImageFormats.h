#pragma once
// The file formats of an image: raw bytes, Intel HEX and S-records, chosen by name or by the file's
// extension, and the conversions between a file's bytes and the chip's image.

#include "programs/RecordText.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class ImageFormat
{
    Raw,
    IntelHex,
    SRecord
};

// raw, ihex or srec.
std::optional<ImageFormat> ImageFormatNamed(std::string_view name);

// .hex, .ihx and .ihex are Intel HEX; .s19, .s28, .s37, .srec and .mot S-records (either case);
// anything else raw.
ImageFormat ImageFormatOfPath(std::string_view path);

// The image of a file's content where placement puts it. A raw file stays as it is (its size is the
// caller's to check), filled up with the fill byte to the placement's size when pad says so; false
// with a message for a bad record file.
bool ImageFromFile(ImageFormat format, std::string_view content, const RecordPlacement& placement, bool pad,
                   std::vector<std::uint8_t>& image, std::string& error);

// The file of image, its first byte at the record address offset (the last one below 4 GB). path
// is the file's ("" for standard output): its name heads an S-record file (at most 24 bytes; "HDR"
// without one), and .s28 and .s37 ask for S2 and S3 records.
std::string FileFromImage(ImageFormat format, std::span<const std::uint8_t> image, std::uint64_t offset = 0,
                          std::string_view path = {});
