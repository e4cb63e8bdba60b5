/*
 * Reads and writes Intel HEX text. The reader parses each line into a Record, keeps the current
 * base address between lines and sets the data bytes one by one in a RecordImage, which checks
 * their place and hands the image over only after the end record. The writer walks the image in
 * address order, cutting it into records and putting a new base before the first record of each 64
 * KB block above the first.
 */
#include "images/IntelHex.h"

#include "images/RecordText.h"

#include <algorithm>
#include <numeric>

namespace
{
enum RecordType : std::uint8_t
{
    DATA = 0x00,
    END = 0x01,
    SEGMENT_BASE = 0x02,
    SEGMENT_START = 0x03,
    LINEAR_BASE = 0x04,
    LINEAR_START = 0x05,
};

constexpr std::size_t BYTES_PER_RECORD = 16;

// Data is a view into the byte buffer that ParseRecord filled, so it holds only until the next
// line is parsed into that buffer.
struct Record
{
    std::uint8_t Type = 0;
    std::uint16_t Offset = 0;
    std::span<const std::uint8_t> Data;
};

// The record of a line, checked for its form, length and checksum.
bool ParseRecord(std::string_view line, std::size_t number, std::vector<std::uint8_t>& bytes, Record& record,
                 std::string& error)
{
    std::optional<std::vector<std::uint8_t>> decoded;
    // The shortest record has five bytes: count, two of offset, type and checksum. front() needs a
    // line that is not empty, which ForEachRecordLine ensures.
    if (line.front() != ':' || !(decoded = DecodeHexBytes(line.substr(1))) || decoded->size() < 5)
    {
        error = LineError(number, "not an Intel HEX record");
        return false;
    }
    bytes = std::move(*decoded);
    // The count covers the data alone, so a count of 0x10 asks for 21 bytes in all. The subspan
    // below relies on this.
    if (bytes.size() != bytes[0] + 5u)
    {
        error = LineError(number, "the record's length does not match its byte count");
        return false;
    }
    // The checksum byte brings the sum of the whole record to a multiple of 256: the end record 00
    // 00 00 01 FF adds up to 256.
    if (std::accumulate(bytes.begin(), bytes.end(), 0u) % 256 != 0)
    {
        error = LineError(number, "bad checksum");
        return false;
    }
    record.Offset = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
    record.Type = bytes[3];
    record.Data = std::span<const std::uint8_t>(bytes).subspan(4, bytes[0]);
    return true;
}

// Must come before any fixed index into the data, as the base records read Data[0] and Data[1].
bool HasLength(const Record& record, std::size_t length, std::size_t number, std::string& error)
{
    if (record.Data.size() == length)
        return true;
    std::string problem = "a record of type ";
    AppendHexByte(problem, record.Type);
    error = LineError(number, problem + " carries " + std::to_string(length) + " bytes");
    return false;
}

// The count is a single byte, so data may hold at most 255 bytes.
void AppendRecord(std::string& text, std::uint8_t type, std::uint16_t offset,
                  std::span<const std::uint8_t> data)
{
    const std::uint8_t head[] = {static_cast<std::uint8_t>(data.size()),
                                 static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset),
                                 type};
    unsigned sum = 0;
    text.push_back(':');
    for (std::uint8_t byte : head)
    {
        AppendHexByte(text, byte);
        sum += byte;
    }
    for (std::uint8_t byte : data)
    {
        AppendHexByte(text, byte);
        sum += byte;
    }
    // The negated sum's low byte is the checksum: the end record's head adds up to 1, which gives
    // FF and the line ":00000001FF".
    AppendHexByte(text, static_cast<std::uint8_t>(-sum));
    text.push_back('\n');
}
} // namespace

bool ReadIntelHex(std::string_view text, const RecordPlacement& placement, std::vector<std::uint8_t>& image,
                  std::string& error)
{
    // The records fill a separate image, so the caller's stays untouched when a later line fails.
    RecordImage result(placement);
    std::uint64_t base = 0;
    bool ended = false;
    std::vector<std::uint8_t> bytes;
    const bool read =
        ForEachRecordLine(text,
                          [&](std::size_t number, std::string_view line)
                          {
                              Record record;
                              // Tested before parsing, so after the end record even a malformed
                              // line gets this message; blank lines never come here.
                              if (ended)
                              {
                                  error = LineError(number, "a record after the end record");
                                  return false;
                              }
                              if (!ParseRecord(line, number, bytes, record, error))
                                  return false;
                              switch (record.Type)
                              {
                              case DATA:
                                  // The offset wraps within the 64 KB that the base address opens.
                                  for (std::size_t index = 0; index < record.Data.size(); ++index)
                                  {
                                      // With the offset 0xFFFF, a record's second byte lands at
                                      // base + 0, not at base + 0x10000.
                                      if (!result.Set(base + ((record.Offset + index) & 0xFFFF),
                                                      record.Data[index], number, error))
                                          return false;
                                  }
                                  return true;
                              case END:
                                  // An end record that carries data fails and leaves ended false.
                                  ended = HasLength(record, 0, number, error);
                                  return ended;
                              case SEGMENT_BASE:
                              case LINEAR_BASE:
                                  if (!HasLength(record, 2, number, error))
                                      return false;
                                  // A segment base counts in units of 16 bytes, a linear base in
                                  // units of 64 KB: the segment 0x1000 and the linear base 0x0001
                                  // both give 0x10000. The base holds until the next base record
                                  // replaces it. The cast comes before the shift, so that 0xFFFF
                                  // << 16 does not overflow an int.
                                  base = static_cast<std::uint64_t>(record.Data[0] << 8 | record.Data[1])
                                         << (record.Type == SEGMENT_BASE ? 4 : 16);
                                  return true;
                              case SEGMENT_START:
                              case LINEAR_START:
                                  // Start addresses are checked for their length and then dropped,
                                  // since they set no byte of the image.
                                  return HasLength(record, 4, number, error);
                              default:
                              {
                                  std::string type = "unknown record type ";
                                  AppendHexByte(type, record.Type);
                                  error = LineError(number, type);
                                  return false;
                              }
                              }
                          });
    // Finish runs only when each line was accepted, so it cannot replace the message of a line
    // that failed.
    return read && result.Finish(ended, "type 01", image, error);
}

std::string WriteIntelHex(std::span<const std::uint8_t> image, const ImageFileHead& head)
{
    std::string text;
    // Starts at 0, the base that the reader assumes before any base record.
    std::uint64_t upper = 0;
    for (std::size_t index = 0; index < image.size();)
    {
        const std::uint64_t address = head.Offset + index;
        // For 32 bytes from 0xFFF8, the loop writes 8 bytes at FFF8, then a base record with
        // 0x0001, 16 bytes at 0000 and 8 at 0010.
        if (address >> 16 != upper)
        {
            upper = address >> 16;
            // Two bytes hold the upper address only for addresses below 4 GB, the limit that
            // LayoutProblem checks.
            const std::uint8_t base[] = {static_cast<std::uint8_t>(upper >> 8),
                                         static_cast<std::uint8_t>(upper)};
            AppendRecord(text, LINEAR_BASE, 0, base);
        }
        // A record's offset wraps within its 64 KB, so a record ends where they do.
        const std::size_t length = std::min(
            {BYTES_PER_RECORD, image.size() - index, static_cast<std::size_t>(0x10000 - (address & 0xFFFF))});
        // The cast keeps the low 16 bits; the last base record supplies the rest.
        AppendRecord(text, DATA, static_cast<std::uint16_t>(address), image.subspan(index, length));
        index += length;
    }
    AppendRecord(text, END, 0, {});
    return text;
}
