#pragma once
// How the chip's bytes stand in an image file: at a record address (a ROM mapped above 0), with a
// fill byte for what the file leaves unset, and as one byte lane of a 16-bit image, whose even
// bytes one 8-bit chip of a pair holds and whose odd bytes the other.

#include "images/ImageFormats.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class ByteLane
{
    Whole, // the file is the chip's image
    Even,
    Odd
};

struct ImageLayout
{
    std::uint64_t Offset = 0; // the record address of the file image's first byte
    std::uint8_t Fill = 0xFF; // what a record file does not set, and the padding
    ByteLane Lane = ByteLane::Whole;
    bool Pad = false; // a raw image may be shorter than it should be: the rest is the fill byte
};

// What keeps a file of format from the layout for a chip of chipSize bytes: a raw image has no
// addresses to offset, and a record file's addresses end below 4 GB. Empty when nothing does.
std::string LayoutProblem(const ImageFormat& format, std::size_t chipSize, const ImageLayout& layout);

// The image that a file of the layout holds for a chip of chipSize bytes: the chip's, or twice
// its size for a byte lane.
RecordPlacement PlacementOf(std::size_t chipSize, const ImageLayout& layout);

// The chip's image of a file's content. Without a byte lane a raw file stays as it is (its size is
// the dialog's to check); a byte lane's raw image must hold twice the chip's bytes (with Pad: up
// to twice). false with a message for a file that cannot give the image.
bool ChipImageFromFile(const ImageFormat& format, std::string_view content, std::size_t chipSize,
                       const ImageLayout& layout, std::vector<std::uint8_t>& chip, std::string& error);

// The 16-bit image that a byte lane's save writes the chip into: an existing file's (content, held
// to the size of two chips as a burn holds it), or one of fill bytes where there is no file
// (content nullptr).
bool LaneImageForSave(const ImageFormat& format, const std::string* content, std::size_t chipSize,
                      const ImageLayout& layout, std::vector<std::uint8_t>& image, std::string& error);

// Writes chip into its lane of a 16-bit image of twice its size.
void PutLane(std::span<std::uint8_t> image, ByteLane lane, std::span<const std::uint8_t> chip);
