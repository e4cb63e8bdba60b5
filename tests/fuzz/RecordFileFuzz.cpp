// Feeds arbitrary text to a record file reader (the format named RECORD_FORMAT, one target per
// format) and checks what it promises: a file it takes gives an image of the placement's size that
// the writer's file reads back as the same image, at the same offset and in every address width
// the writer offers.
#include "images/ImageFormats.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{
// Below 64 KB, across a 64 KB boundary, above 16 MB and near the top of the address space.
constexpr std::array<std::uint64_t, 8> OFFSETS{0,       0x1000,   0xFFF8,    0x10000,
                                               0x12345, 0xFFFFF0, 0x1000000, 0xFFF00000};
// The names that ask the S-record writer for S1, S2 and S3 records.
constexpr std::array<std::string_view, 3> NAMES{"rom.s19", "rom.s28", "rom.s37"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ImageFormat& format = *ImageFormatNamed(RECORD_FORMAT);
    if (size == 0)
        return 0;
    // The first byte chooses the placement: bits 0-2 the chip (2 KB to 32 KB, or 128 KB for the
    // address records), bit 3 a pair of chips, bits 4-6 the offset, bit 7 the fill byte 00.
    RecordPlacement placement;
    placement.ChipSize = (data[0] & 7) == 7 ? 0x20000 : std::size_t{2048} << (data[0] & 3);
    placement.Chips = (data[0] & 8) != 0 ? 2 : 1;
    placement.Offset = OFFSETS[(data[0] >> 4) & 7];
    placement.Fill = (data[0] & 0x80) != 0 ? 0x00 : 0xFF;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::uint8_t> image;
    std::string error;
    if (!ImageFromFile(format, text, placement, false, image, error))
    {
        if (error.empty() || !image.empty())
            std::abort();
        return 0;
    }
    if (image.size() != placement.Size())
        std::abort();
    for (const std::string_view name : NAMES)
    {
        std::vector<std::uint8_t> again;
        if (!ImageFromFile(format, FileFromImage(format, image, placement.Offset, name), placement, false,
                           again, error) ||
            again != image)
            std::abort();
    }
    return 0;
}
