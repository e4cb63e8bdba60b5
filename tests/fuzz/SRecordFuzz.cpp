// Feeds arbitrary text to the S-record reader and checks what it promises: a file it takes gives
// an image of the chip's size that the writer's file reads back as the same image.
#include "programs/SRecord.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the chip: 2 KB to 32 KB, or 128 KB for the address records.
    const std::size_t chipSize = (data[0] & 7) == 7 ? 0x20000 : std::size_t{2048} << (data[0] & 3);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::uint8_t> image;
    std::string error;
    if (!ReadSRecord(text, chipSize, image, error))
    {
        if (error.empty() || !image.empty())
            std::abort();
        return 0;
    }
    std::vector<std::uint8_t> again;
    if (image.size() != chipSize || !ReadSRecord(WriteSRecord(image), chipSize, again, error) ||
        again != image)
        std::abort();
    return 0;
}
