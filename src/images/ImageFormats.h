#pragma once
// The file formats of an image, one row each in one table: raw bytes, Intel HEX and S-records,
// chosen by name or by the file's extension, and the conversions between a file's bytes and the
// chip's image. The command line's options, help and errors and its completion read the table.

#include "images/RecordText.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The image of a file's content where placement puts it; false with a message (the image
// untouched) when the content is not a file of the format.
using ImageReader = bool (*)(std::string_view content, const RecordPlacement& placement,
                             std::vector<std::uint8_t>& image, std::string& error);

// What a file says besides its image: the record address of the image's first byte (the last one
// below 4 GB), the narrowest record address in bytes that the file's name asks for, and the text
// that heads the file.
struct ImageFileHead
{
    std::uint64_t Offset = 0;
    std::size_t AddressBytes = 2;
    std::string_view Header;
};
using ImageWriter = std::string (*)(std::span<const std::uint8_t> image, const ImageFileHead& head);

// An extension that names the width of a file's record addresses, as .s28 names S2 records.
struct AddressWidth
{
    std::string_view Extension;
    std::size_t AddressBytes;
};

struct ImageFormat
{
    std::string_view Name;  // what --format takes: raw, ihex, srec
    std::string_view Title; // what the help adds to the name ("Intel HEX"); empty when the name says it
    // The ends of the file names that choose it, either case, a blank between two: ".hex .ihx".
    std::string_view Extensions;
    std::string_view FilesOfExtensions; // what the help says after the extensions: "are Intel HEX"
    // The extensions that ask for record addresses wider than 2 bytes.
    std::span<const AddressWidth> AddressWidths;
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

// The image of a file's content where placement puts it. A raw file stays as it is (its size is
// the caller's to check), filled up with the fill byte to the placement's size when pad says so;
// false with a message for a bad record file.
bool ImageFromFile(const ImageFormat& format, std::string_view content, const RecordPlacement& placement,
                   bool pad, std::vector<std::uint8_t>& image, std::string& error);

// The file of image, its first byte at the record address offset (the last one below 4 GB). path
// is the file's ("" for standard output): its name heads the file (at most 24 bytes; "HDR" without
// one), and its extension may ask for wider record addresses.
std::string FileFromImage(const ImageFormat& format, std::span<const std::uint8_t> image,
                          std::uint64_t offset = 0, std::string_view path = {});
