#pragma once
// The file formats of an image, one row each in one table: raw bytes, Intel HEX and S-records,
// chosen by name or by the file's extension, and the conversions between a file's bytes and the
// chip's image. The command line's options, help and errors and its completion read the table.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The chip's image of a file's content; false with a message (the image untouched) when the
// content is not a file of the format.
using ImageReader = bool (*)(std::string_view content, std::size_t chipSize, std::vector<std::uint8_t>& image,
                             std::string& error);
using ImageWriter = std::string (*)(std::span<const std::uint8_t> image);

struct ImageFormat
{
    std::string_view Name;  // what --format takes: raw, ihex, srec
    std::string_view Title; // what the help adds to the name ("Intel HEX"); empty when the name says it
    // The ends of the file names that choose it, either case, a blank between two: ".hex .ihx".
    std::string_view Extensions;
    std::string_view FilesOfExtensions; // what the help says after the extensions: "are Intel HEX"
    ImageReader Read;
    ImageWriter Write;
};

// In the order that the help lists them.
std::span<const ImageFormat> ImageFormats();

// The format of a file whose name ends in no format's extension: the file is the image itself.
const ImageFormat& RawImageFormat();

// The formats' names in the table's order, separator between two: "raw, ihex, srec".
std::string ImageFormatNames(std::string_view separator);

// raw, ihex or srec; nullptr for any other name.
const ImageFormat* ImageFormatNamed(std::string_view name);

// The format whose extension ends the file's name (more than the extension alone), else raw.
const ImageFormat& ImageFormatOfPath(std::string_view path);

// The chip's image of a file's content. A raw file stays as it is (its size is the dialog's to
// check), filled up with FF to chipSize when pad says so; false with a message for a bad record file.
bool ImageFromFile(const ImageFormat& format, std::string_view content, std::size_t chipSize, bool pad,
                   std::vector<std::uint8_t>& image, std::string& error);

std::string FileFromImage(const ImageFormat& format, std::span<const std::uint8_t> image);
