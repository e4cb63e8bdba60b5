#include "images/ImageFormats.h"

#include "images/IntelHex.h"
#include "images/SRecord.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace
{
struct Extension
{
    std::string_view Name;
    ImageFormat Format;
};

constexpr std::array<Extension, 8> EXTENSIONS{{
    {".hex", ImageFormat::IntelHex},
    {".ihx", ImageFormat::IntelHex},
    {".ihex", ImageFormat::IntelHex},
    {".s19", ImageFormat::SRecord},
    {".s28", ImageFormat::SRecord},
    {".s37", ImageFormat::SRecord},
    {".srec", ImageFormat::SRecord},
    {".mot", ImageFormat::SRecord},
}};

bool EndsWithNoCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() &&
           std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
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
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    for (const Extension& extension : EXTENSIONS)
    {
        if (name.size() > extension.Name.size() && EndsWithNoCase(name, extension.Name))
            return extension.Format;
    }
    return ImageFormat::Raw;
}

bool ImageFromFile(ImageFormat format, std::string_view content, std::size_t chipSize, bool pad,
                   std::vector<std::uint8_t>& image, std::string& error)
{
    switch (format)
    {
    case ImageFormat::IntelHex:
        return ReadIntelHex(content, chipSize, image, error);
    case ImageFormat::SRecord:
        return ReadSRecord(content, chipSize, image, error);
    case ImageFormat::Raw:
        break;
    }
    image.assign(content.begin(), content.end());
    if (pad && image.size() < chipSize)
        image.resize(chipSize, 0xFF);
    return true;
}

std::string FileFromImage(ImageFormat format, std::span<const std::uint8_t> image)
{
    switch (format)
    {
    case ImageFormat::IntelHex:
        return WriteIntelHex(image);
    case ImageFormat::SRecord:
        return WriteSRecord(image);
    case ImageFormat::Raw:
        break;
    }
    return std::string(image.begin(), image.end());
}
