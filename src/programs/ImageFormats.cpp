/*
 * Picks an image's file format by name or by extension and converts between a file's bytes and the
 * chip's image. One table of extensions serves both directions: it gives the format for a path
 * and, when an S-record file is written, the address width. Record formats go on to the Intel HEX
 * and S-record functions, while raw bytes are copied here. Nothing is kept between calls, so their
 * order does not matter.
 */
#include "programs/ImageFormats.h"

#include "programs/IntelHex.h"
#include "programs/SRecord.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace
{
struct Extension
{
    std::string_view Name;
    ImageFormat Format;
    // An S-record file's address width that the name stands for: 2 for S1, 3 for S2, 4 for S3.
    std::size_t AddressBytes = 2;
};

// Each name begins with its only dot, so no path can match two entries and their order is free.
constexpr std::array<Extension, 8> EXTENSIONS{{
    {".hex", ImageFormat::IntelHex},
    {".ihx", ImageFormat::IntelHex},
    {".ihex", ImageFormat::IntelHex},
    {".s19", ImageFormat::SRecord},
    {".s28", ImageFormat::SRecord, 3},
    {".s37", ImageFormat::SRecord, 4},
    {".srec", ImageFormat::SRecord},
    {".mot", ImageFormat::SRecord},
}};

constexpr std::size_t MAX_HEADER_BYTES = 24;
constexpr std::string_view DEFAULT_HEADER = "HDR";

#ifdef _WIN32
// The colon ends a drive, so that "C:chip.hex" gives the name "chip.hex".
constexpr std::string_view PATH_SEPARATORS = "/\\:";
#else
constexpr std::string_view PATH_SEPARATORS = "/";
#endif

bool EndsWithNoCase(std::string_view text, std::string_view end)
{
    // The size test comes first: without it the subtraction would step before the start of a
    // shorter text.
    return text.size() >= end.size() &&
           std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}
std::string_view FileNamePart(std::string_view path)
{
    // Without a separator, npos + 1 wraps to 0 and the whole path is the name; a path that ends in
    // a separator gives an empty one.
    return path.substr(path.find_last_of(PATH_SEPARATORS) + 1);
}

const Extension* ExtensionOf(std::string_view path)
{
    const std::string_view name = FileNamePart(path);
    for (const Extension& extension : EXTENSIONS)
    {
        // The name must be longer than the extension, so a file called just ".hex" has none and
        // counts as raw.
        if (name.size() > extension.Name.size() && EndsWithNoCase(name, extension.Name))
            return &extension;
    }
    return nullptr;
}

// The file's name, cut to the header's length without splitting a UTF-8 character.
std::string_view HeaderOf(std::string_view path)
{
    std::string_view name = FileNamePart(path);
    if (name.empty())
        return DEFAULT_HEADER;
    if (name.size() > MAX_HEADER_BYTES)
    {
        std::size_t end = MAX_HEADER_BYTES;
        // name[end] is the first byte cut off. While it is a continuation byte (10xxxxxx), the cut
        // lies inside a character and moves back: with a two-byte character at 23 and 24, end goes
        // from 24 to 23 and the character is dropped whole.
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            --end;
        name = name.substr(0, end);
    }
    return name;
}
} // namespace

std::optional<ImageFormat> ImageFormatNamed(std::string_view name)
{
    if (name == "raw")
        return ImageFormat::Raw;
    if (name == "ihex")
        return ImageFormat::IntelHex;
    if (name == "srec")
        return ImageFormat::SRecord;
    return std::nullopt;
}

ImageFormat ImageFormatOfPath(std::string_view path)
{
    const Extension* extension = ExtensionOf(path);
    return extension == nullptr ? ImageFormat::Raw : extension->Format;
}

bool ImageFromFile(ImageFormat format, std::string_view content, const RecordPlacement& placement, bool pad,
                   std::vector<std::uint8_t>& image, std::string& error)
{
    switch (format)
    {
    case ImageFormat::IntelHex:
        return ReadIntelHex(content, placement, image, error);
    case ImageFormat::SRecord:
        return ReadSRecord(content, placement, image, error);
    case ImageFormat::Raw:
        break;
    }
    image.assign(content.begin(), content.end());
    // Only ever grows the image: 3 bytes for a size of 8 get 5 fill bytes, but a file that is too
    // large keeps its size for the caller to see.
    if (pad && image.size() < placement.Size())
        image.resize(placement.Size(), placement.Fill);
    return true;
}

std::string FileFromImage(ImageFormat format, std::span<const std::uint8_t> image, std::uint64_t offset,
                          std::string_view path)
{
    switch (format)
    {
    case ImageFormat::IntelHex:
        return WriteIntelHex(image, offset);
    case ImageFormat::SRecord:
    {
        const Extension* extension = ExtensionOf(path);
        // The format can be chosen by name, so the path may have an unlisted extension or none; 2
        // address bytes are used then.
        return WriteSRecord(image, offset, extension == nullptr ? 2 : extension->AddressBytes,
                            HeaderOf(path));
    }
    case ImageFormat::Raw:
        break;
    }
    return std::string(image.begin(), image.end());
}
