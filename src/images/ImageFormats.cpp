/*
 * Keeps one table of the image file formats, each with its names, extensions and a reader and
 * writer function, and picks the entry by name or by a path's extension. ImageFromFile and
 * FileFromImage then work through the chosen entry alone, so a new format needs only a new row.
 * What no extension claims is treated as raw.
 */
#include "images/ImageFormats.h"

#include "images/IntelHex.h"
#include "images/SRecord.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace
{
// A raw file is the chip's bytes as they are.
bool ReadRaw(std::string_view content, const RecordPlacement&, std::vector<std::uint8_t>& image, std::string&)
{
    image.assign(content.begin(), content.end());
    return true;
}

std::string WriteRaw(std::span<const std::uint8_t> image, const ImageFileHead&)
{
    return std::string(image.begin(), image.end());
}

// Users name S-record files by the address width they hold: S1, S2 or S3 records.
constexpr std::array<AddressWidth, 2> SRECORD_WIDTHS{{{".s28", 3}, {".s37", 4}}};

// Raw has to stay first, as RawImageFormat returns the front entry. Its empty extension list
// matches no path, so it is reached by name or as the fallback. When extensions overlap, the
// earlier row wins.
constexpr std::array FORMATS{
    ImageFormat{"raw", "", "", "", {}, ReadRaw, WriteRaw},
    ImageFormat{"ihex", "Intel HEX", ".hex .ihx .ihex", "are Intel HEX", {}, ReadIntelHex, WriteIntelHex},
    ImageFormat{"srec", "Motorola S-record", ".s19 .s28 .s37 .srec .mot", "S-records", SRECORD_WIDTHS,
                ReadSRecord, WriteSRecord},
};

constexpr std::size_t MAX_HEADER_BYTES = 24;
constexpr std::string_view DEFAULT_HEADER = "HDR";

#ifdef _WIN32
constexpr std::string_view PATH_SEPARATORS = "/\\:";
#else
constexpr std::string_view PATH_SEPARATORS = "/";
#endif

bool EndsWithNoCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() &&
           std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) {
                          // tolower is undefined for negative values other than EOF, which a
                          // signed char above 0x7F would give; hence the casts.
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

// Whether name is more than the extension and ends in it.
bool HasExtension(std::string_view name, std::string_view extension)
{
    return name.size() > extension.size() && EndsWithNoCase(name, extension);
}

// Whether name has one of the blank-separated extensions.
bool HasOneOfExtensions(std::string_view name, std::string_view extensions)
{
    while (!extensions.empty())
    {
        const std::size_t blank = extensions.find(' ');
        if (HasExtension(name, extensions.substr(0, blank)))
            return true;
        // After the last extension find gives npos, substr above has taken the whole rest, and the
        // empty view ends the loop.
        extensions = blank == std::string_view::npos ? std::string_view() : extensions.substr(blank + 1);
    }
    return false;
}

std::string_view FileNamePart(std::string_view path)
{
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0: the whole path is the
    // name. A path that ends in a separator gives an empty name.
    return path.substr(path.find_last_of(PATH_SEPARATORS) + 1);
}

std::size_t AddressBytesOf(const ImageFormat& format, std::string_view name)
{
    const auto found =
        std::find_if(format.AddressWidths.begin(), format.AddressWidths.end(),
                     [name](const AddressWidth& width) { return HasExtension(name, width.Extension); });
    // Two address bytes unless the extension asks for more: "rom.s37" gives 4, "rom.s19" and
    // "rom.srec" give 2.
    return found == format.AddressWidths.end() ? 2 : found->AddressBytes;
}

// The file's name, cut to the header's length without splitting a UTF-8 character.
std::string_view HeaderOf(std::string_view name)
{
    if (name.empty())
        return DEFAULT_HEADER;
    if (name.size() > MAX_HEADER_BYTES)
    {
        std::size_t end = MAX_HEADER_BYTES;
        // Bytes of the form 10xxxxxx continue a character. With 23 ASCII letters and then a
        // two-byte character, name[24] is such a byte, so the cut moves back to 23 and drops the
        // character whole. name[end] exists, since the name is longer than the limit.
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            --end;
        name = name.substr(0, end);
    }
    return name;
}
} // namespace

std::span<const ImageFormat> ImageFormats()
{
    return FORMATS;
}

const ImageFormat& RawImageFormat()
{
    return FORMATS.front();
}

std::string ImageFormatNames(std::string_view separator)
{
    std::string names;
    for (const ImageFormat& format : FORMATS)
        names.append(names.empty() ? "" : separator).append(format.Name);
    return names;
}

const ImageFormat* ImageFormatNamed(std::string_view name)
{
    // Names must match exactly, including case: "ihex" is found, "IHEX" gives null.
    const auto found = std::find_if(FORMATS.begin(), FORMATS.end(),
                                    [name](const ImageFormat& format) { return format.Name == name; });
    return found == FORMATS.end() ? nullptr : &*found;
}

const ImageFormat& ImageFormatOfPath(std::string_view path)
{
    const std::string_view name = FileNamePart(path);
    // Only the last part of the path is looked at, so a directory called "old.hex" does not decide
    // the format. Case does not matter: "ROM.HEX" is Intel HEX.
    const auto found = std::find_if(FORMATS.begin(), FORMATS.end(),
                                    [name](const ImageFormat& format)
                                    { return HasOneOfExtensions(name, format.Extensions); });
    return found == FORMATS.end() ? RawImageFormat() : *found;
}

bool ImageFromFile(const ImageFormat& format, std::string_view content, const RecordPlacement& placement,
                   bool pad, std::vector<std::uint8_t>& image, std::string& error)
{
    // The reader's result is passed on as it is, with the error text left to the reader.
    if (!format.Read(content, placement, image, error))
        return false;
    // A record file's image is the placement's size already.
    if (pad && image.size() < placement.Size())
        image.resize(placement.Size(), placement.Fill);
    return true;
}

std::string FileFromImage(const ImageFormat& format, std::span<const std::uint8_t> image,
                          std::uint64_t offset, std::string_view path)
{
    const std::string_view name = FileNamePart(path);
    // The header is a view into path, or the default for an empty name, and is valid only while
    // path's text lives; the writer uses it within this call.
    return format.Write(image, {offset, AddressBytesOf(format, name), HeaderOf(name)});
}
