/*
 * Reads and writes Motorola S-records. The reader checks each line in ParseRecord, sets the data
 * bytes in a RecordImage and counts the data records, so that a count record can be compared with
 * them. The state of the last line decides whether the file was complete. The writer picks one
 * data record type for the whole image from its last address, and that type also determines the
 * termination record.
 */
#include "images/SRecord.h"

#include "images/RecordText.h"

#include <algorithm>
#include <numeric>

namespace
{
constexpr std::size_t BYTES_PER_RECORD = 16;

// The address bytes of each record type S0 to S9; 0 for the reserved S4.
constexpr std::size_t ADDRESS_BYTES[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

// Address holds the record count in S5 and S6. Data points into the buffer given to ParseRecord
// and is valid until the next line is parsed.
struct Record
{
    unsigned Type = 0;
    std::uint64_t Address = 0;
    std::span<const std::uint8_t> Data;
};

bool ParseRecord(std::string_view line, std::size_t number, std::vector<std::uint8_t>& bytes, Record& record,
                 std::string& error)
{
    std::optional<std::vector<std::uint8_t>> decoded;
    // The type must be a digit because it indexes ADDRESS_BYTES, and the decoded bytes must not be
    // empty because bytes[0] is read below. Only a capital S is accepted.
    if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9' ||
        !(decoded = DecodeHexBytes(line.substr(2))) || decoded->empty())
    {
        error = LineError(number, "not an S-record");
        return false;
    }
    bytes = std::move(*decoded);
    record.Type = static_cast<unsigned>(line[1] - '0');
    const std::size_t addressBytes = ADDRESS_BYTES[record.Type];
    if (addressBytes == 0)
    {
        error = LineError(number, "S4 is a reserved record type");
        return false;
    }
    // The count leaves out itself but includes the address and the checksum: an S1 record with 16
    // data bytes has the count 0x13 and 20 bytes. The second test keeps the data length below from
    // wrapping under zero when the address is cut short.
    if (bytes.size() != bytes[0] + 1u || bytes.size() < addressBytes + 2)
    {
        error = LineError(number, "the record's length does not match its byte count");
        return false;
    }
    // The checksum is the complement of the other bytes' sum, so with it the low byte is FF: in
    // S9030000FC, 03 + 00 + 00 + FC = FF.
    if (std::accumulate(bytes.begin(), bytes.end(), 0u) % 256 != 0xFF)
    {
        error = LineError(number, "bad checksum");
        return false;
    }
    record.Address = 0;
    // The high byte comes first: 01 80 00 in an S2 record gives 0x018000.
    for (std::size_t index = 1; index <= addressBytes; ++index)
        record.Address = record.Address << 8 | bytes[index];
    record.Data =
        std::span<const std::uint8_t>(bytes).subspan(1 + addressBytes, bytes.size() - addressBytes - 2);
    return true;
}

bool IsDataRecord(unsigned type)
{
    return type >= 1 && type <= 3;
}

bool IsEndRecord(unsigned type)
{
    // ParseRecord admits no type above 9, so this means S7, S8 and S9.
    return type >= 7;
}

bool IsCountRecord(unsigned type)
{
    return type == 5 || type == 6;
}

// The data record type whose address holds lastAddress, at least addressBytes wide.
unsigned DataRecordType(std::uint64_t lastAddress, std::size_t addressBytes)
{
    unsigned type = 1;
    // A last address of 0x17FFF does not fit the 16 bits of S1 but fits the 24 of S2. The search
    // stops at S3 whatever width is asked for.
    while (type < 3 && (ADDRESS_BYTES[type] < addressBytes || lastAddress >> (8 * ADDRESS_BYTES[type]) != 0))
        ++type;
    return type;
}

void AppendRecord(std::string& text, unsigned type, std::uint64_t address, std::span<const std::uint8_t> data)
{
    const std::size_t addressBytes = ADDRESS_BYTES[type];
    // The count must fit one byte, which limits the data to 254 bytes less the address. A header
    // "HDR" in S0 gives 2 + 3 + 1 = 6.
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(addressBytes + data.size() + 1)};
    for (std::size_t index = addressBytes; index > 0; --index)
        bytes.push_back(static_cast<std::uint8_t>(address >> (8 * (index - 1))));
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.push_back(static_cast<std::uint8_t>(~std::accumulate(bytes.begin(), bytes.end(), 0u)));
    text.push_back('S');
    text.push_back(static_cast<char>('0' + type));
    for (std::uint8_t byte : bytes)
        AppendHexByte(text, byte);
    text.push_back('\n');
}
} // namespace

bool ReadSRecord(std::string_view text, const RecordPlacement& placement, std::vector<std::uint8_t>& image,
                 std::string& error)
{
    RecordImage result(placement);
    std::size_t dataRecords = 0;
    bool ended = false;
    // A count that matches, as the last record, ends a file as well: many tools write no
    // termination record after it.
    bool counted = false;
    std::vector<std::uint8_t> bytes;
    const bool read = ForEachRecordLine(
        text,
        [&](std::size_t number, std::string_view line)
        {
            Record record;
            if (ended)
            {
                error = LineError(number, "a record after the end record");
                return false;
            }
            if (!ParseRecord(line, number, bytes, record, error))
                return false;
            // An S0 header matches neither branch: its form was checked, and its text is ignored.
            if (IsDataRecord(record.Type))
            {
                ++dataRecords;
                for (std::size_t index = 0; index < record.Data.size(); ++index)
                {
                    // Unlike Intel HEX offsets, these addresses do not wrap: the sum is taken in
                    // 64 bits.
                    if (!result.Set(record.Address + index, record.Data[index], number, error))
                        return false;
                }
            }
            else if (IsCountRecord(record.Type) && record.Address != dataRecords)
            {
                error = LineError(number, "the record count " + std::to_string(record.Address) +
                                              " differs from the " + std::to_string(dataRecords) +
                                              " data records before it");
                return false;
            }
            // Both flags are set anew for each record, so a count followed by more data no longer
            // ends the file, while a termination record may still follow a count.
            ended = IsEndRecord(record.Type);
            counted = IsCountRecord(record.Type);
            return true;
        });
    return read && result.Finish(ended || counted, "S7, S8 or S9", image, error);
}

std::string WriteSRecord(std::span<const std::uint8_t> image, const ImageFileHead& head)
{
    // Takes the address of the last byte, not the one after it: 0x8000 bytes from 0x8000 end at
    // 0xFFFF and still fit S1. An empty image has no last byte, so nothing is subtracted.
    const unsigned dataType =
        DataRecordType(head.Offset + image.size() - (image.empty() ? 0 : 1), head.AddressBytes);
    std::string text;
    AppendRecord(text, 0, 0,
                 std::span(reinterpret_cast<const std::uint8_t*>(head.Header.data()), head.Header.size()));
    std::size_t records = 0;
    for (std::size_t index = 0; index < image.size(); index += BYTES_PER_RECORD, ++records)
        AppendRecord(text, dataType, head.Offset + index,
                     image.subspan(index, std::min(BYTES_PER_RECORD, image.size() - index)));
    // The count travels in the address field, 16 bits wide in S5 and 24 in S6. An image of 1 MB
    // makes 65536 records, the first number that needs S6.
    AppendRecord(text, records > 0xFFFF ? 6 : 5, records, {});
    // S1 ends with S9, S2 with S8, S3 with S7.
    AppendRecord(text, 10 - dataType, 0, {});
    return text;
}
