// Feeds arbitrary text to a record file reader (the format named RECORD_FORMAT, one target per
// format) and checks what it promises: a file it takes gives an image of the chip's size that the
// writer's file reads back as the same image.
#include "images/ImageFormats.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ImageFormat& format = *ImageFormatNamed(RECORD_FORMAT);
    if (size == 0)
        return 0;
    // The first byte chooses the chip: 2 KB to 32 KB, or 128 KB for the address records.
    const std::size_t chipSize = (data[0] & 7) == 7 ? 0x20000 : std::size_t{2048} << (data[0] & 3);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::uint8_t> image;
    std::string error;
    if (!ImageFromFile(format, text, chipSize, false, image, error))
    {
        if (error.empty() || !image.empty())
            std::abort();
        return 0;
    }
    std::vector<std::uint8_t> again;
    if (image.size() != chipSize ||
        !ImageFromFile(format, FileFromImage(format, image), chipSize, false, again, error) || again != image)
        std::abort();
    return 0;
}
