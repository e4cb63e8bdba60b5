#pragma once
// The file formats of an image: raw bytes, Intel HEX and S-records, chosen by name or by the file's
// extension, and the conversions between a file's bytes and the chip's image.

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

// The chip's image of a file's content. A raw file stays as it is (its size is the dialog's to
// check), filled up with FF to chipSize when pad says so; false with a message for a bad record file.
bool ImageFromFile(ImageFormat format, std::string_view content, std::size_t chipSize, bool pad,
                   std::vector<std::uint8_t>& image, std::string& error);

std::string FileFromImage(ImageFormat format, std::span<const std::uint8_t> image);
