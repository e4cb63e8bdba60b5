#pragma once
// What the Intel HEX and the S-record readers share: the lines of a record file, its hexadecimal
// byte pairs, and the chip-sized image that the records fill.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Calls visit(number, line) for every line that holds more than blanks, numbered from 1, without
// its line end (LF or CRLF) and trailing blanks; stops and returns false when visit does.
bool ForEachRecordLine(std::string_view text,
                       const std::function<bool(std::size_t, std::string_view)>& visit);

// The bytes of an even number of hexadecimal digits (either case); nothing for any other text.
std::optional<std::vector<std::uint8_t>> DecodeHexBytes(std::string_view digits);

void AppendHexByte(std::string& text, std::uint8_t byte);

// "line N: " before a reader's message.
std::string LineError(std::size_t line, std::string_view problem);

// Where the image that a record file fills stands: the chip it is for (or the pair of chips that
// hold the even and the odd bytes of a 16-bit image), the record address of its first byte, and
// the byte of the addresses that no record sets.
struct RecordPlacement
{
    std::size_t ChipSize = 0;
    unsigned Chips = 1;
    std::uint64_t Offset = 0;
    std::uint8_t Fill = 0xFF;

    std::size_t Size() const { return ChipSize * Chips; }
};

// The image's bytes as the records set them: the fill byte where none does. A byte below the
// offset or beyond the image, or one set twice to different values, is refused.
class RecordImage
{
public:
    explicit RecordImage(const RecordPlacement& placement)
        : m_Placement(placement), m_Bytes(placement.Size(), placement.Fill), m_Set(placement.Size(), false)
    {
    }

    bool Set(std::uint64_t address, std::uint8_t byte, std::size_t line, std::string& error);
    // Hands the image over once every line was read; a file that ended without its end record
    // (endRecords names the kinds) was cut off and is refused.
    bool Finish(bool ended, std::string_view endRecords, std::vector<std::uint8_t>& image,
                std::string& error);

private:
    std::string Beyond() const;

    RecordPlacement m_Placement;
    std::vector<std::uint8_t> m_Bytes;
    std::vector<bool> m_Set;
};
