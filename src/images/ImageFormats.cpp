#include "images/ImageFormats.h"

#include "images/IntelHex.h"
#include "images/SRecord.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace
{
// A raw file is the chip's bytes as they are.
bool ReadRaw(std::string_view content, std::size_t, std::vector<std::uint8_t>& image, std::string&)
{
    image.assign(content.begin(), content.end());
    return true;
}

std::string WriteRaw(std::span<const std::uint8_t> image)
{
    return std::string(image.begin(), image.end());
}

constexpr std::array FORMATS{
    ImageFormat{"raw", "", "", "", ReadRaw, WriteRaw},
    ImageFormat{"ihex", "Intel HEX", ".hex .ihx .ihex", "are Intel HEX", ReadIntelHex, WriteIntelHex},
    ImageFormat{"srec", "Motorola S-record", ".s19 .s28 .s37 .srec .mot", "S-records", ReadSRecord,
                WriteSRecord},
};

bool EndsWithNoCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() &&
           std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

// Whether name is more than one of the blank-separated extensions and ends in it.
bool HasExtension(std::string_view name, std::string_view extensions)
{
    while (!extensions.empty())
    {
        const std::size_t blank = extensions.find(' ');
        const std::string_view extension = extensions.substr(0, blank);
        if (name.size() > extension.size() && EndsWithNoCase(name, extension))
            return true;
        extensions = blank == std::string_view::npos ? std::string_view() : extensions.substr(blank + 1);
    }
    return false;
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
    const auto found = std::find_if(FORMATS.begin(), FORMATS.end(),
                                    [name](const ImageFormat& format) { return format.Name == name; });
    return found == FORMATS.end() ? nullptr : &*found;
}

const ImageFormat& ImageFormatOfPath(std::string_view path)
{
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    const auto found =
        std::find_if(FORMATS.begin(), FORMATS.end(),
                     [name](const ImageFormat& format) { return HasExtension(name, format.Extensions); });
    return found == FORMATS.end() ? RawImageFormat() : *found;
}

bool ImageFromFile(const ImageFormat& format, std::string_view content, std::size_t chipSize, bool pad,
                   std::vector<std::uint8_t>& image, std::string& error)
{
    if (!format.Read(content, chipSize, image, error))
        return false;
    // A record file's image is the chip's size already.
    if (pad && image.size() < chipSize)
        image.resize(chipSize, 0xFF);
    return true;
}

std::string FileFromImage(const ImageFormat& format, std::span<const std::uint8_t> image)
{
    return format.Write(image);
}
