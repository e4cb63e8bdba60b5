/*
 * Converts between the image that a file holds and the bytes of one chip. PlacementOf turns a
 * layout into the size, address and fill byte that the format's reader works with. For a byte lane
 * the 16-bit image is read whole and held to twice the chip's size; loading then picks every
 * second byte out of it, while a save overwrites one lane of it with PutLane.
 */
#include "images/ImageLayout.h"

#include <cstdio>

namespace
{
constexpr std::uint64_t ADDRESS_SPACE = std::uint64_t{1} << 32;

std::size_t FirstIndex(ByteLane lane)
{
    return lane == ByteLane::Odd ? 1 : 0;
}

// The 16-bit image of content for a pair of chips of chipSize bytes.
bool ReadLaneImage(const ImageFormat& format, std::string_view content, std::size_t chipSize,
                   const ImageLayout& layout, std::vector<std::uint8_t>& image, std::string& error)
{
    const RecordPlacement placement = PlacementOf(chipSize, layout);
    std::vector<std::uint8_t> read;
    if (!ImageFromFile(format, content, placement, layout.Pad, read, error))
        return false;
    // A raw file may come back at its own size, so it is checked here: the lane loop indexes up to
    // 2 * chipSize - 1 without a check of its own.
    if (read.size() != placement.Size())
    {
        error = std::to_string(content.size()) +
                " bytes, where the 16-bit image of a byte lane holds twice the chip's " +
                std::to_string(chipSize) + " (" + std::to_string(placement.Size()) + " bytes)";
        return false;
    }
    image = std::move(read);
    return true;
}
} // namespace

std::string LayoutProblem(const ImageFormat& format, std::size_t chipSize, const ImageLayout& layout)
{
    if (layout.Offset == 0)
        return {};
    // Compared by address, so format must be the table's own row and not a copy of it.
    if (&format == &RawImageFormat())
        return "a raw image has no addresses to offset";
    const std::size_t size = PlacementOf(chipSize, layout).Size();
    // Subtracting the size keeps a huge offset from wrapping in a sum. An image of 0x8000 bytes
    // may start at 0xFFFF8000 at most, its last byte then at 0xFFFFFFFF.
    if (layout.Offset <= ADDRESS_SPACE - size)
        return {};
    char offset[24];
    std::snprintf(offset, sizeof offset, "0x%llX", static_cast<unsigned long long>(layout.Offset));
    return "the offset " + std::string(offset) + " leaves no room below 4 GB for the image's " +
           std::to_string(size) + " bytes";
}

RecordPlacement PlacementOf(std::size_t chipSize, const ImageLayout& layout)
{
    return {chipSize, layout.Lane == ByteLane::Whole ? 1u : 2u, layout.Offset, layout.Fill};
}

bool ChipImageFromFile(const ImageFormat& format, std::string_view content, std::size_t chipSize,
                       const ImageLayout& layout, std::vector<std::uint8_t>& chip, std::string& error)
{
    if (layout.Lane == ByteLane::Whole)
        return ImageFromFile(format, content, PlacementOf(chipSize, layout), layout.Pad, chip, error);
    std::vector<std::uint8_t> image;
    if (!ReadLaneImage(format, content, chipSize, layout, image, error))
        return false;
    chip.resize(chipSize);
    // For a chip of 4 bytes the odd lane takes bytes 1, 3, 5 and 7 of the image.
    for (std::size_t index = 0; index < chipSize; ++index)
        chip[index] = image[2 * index + FirstIndex(layout.Lane)];
    return true;
}

bool LaneImageForSave(const ImageFormat& format, const std::string* content, std::size_t chipSize,
                      const ImageLayout& layout, std::vector<std::uint8_t>& image, std::string& error)
{
    if (content != nullptr)
        return ReadLaneImage(format, *content, chipSize, layout, image, error);
    image.assign(PlacementOf(chipSize, layout).Size(), layout.Fill);
    return true;
}

void PutLane(std::span<std::uint8_t> image, ByteLane lane, std::span<const std::uint8_t> chip)
{
    for (std::size_t index = 0; index < chip.size(); ++index)
        image[2 * index + FirstIndex(lane)] = chip[index];
}
