/*
 * Holds the text handling and the image buffer that both record readers build on.
 * ForEachRecordLine cuts the text into lines for a reader's callback, DecodeHexBytes turns their
 * digits into bytes, and the reader passes each data byte to RecordImage::Set. Finish comes last
 * and moves the filled image out. Errors that concern a line carry its number through LineError.
 */
#include "images/RecordText.h"

#include <cstdio>

namespace
{
int HexDigit(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

std::string_view TrimmedRight(std::string_view line)
{
    // Trimming '\r' along with the blanks is what makes CRLF files read like LF files.
    const std::size_t end = line.find_last_not_of(" \t\r");
    return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

std::string HexAddress(std::uint64_t address)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%04llX", static_cast<unsigned long long>(address));
    return text;
}
} // namespace

bool ForEachRecordLine(std::string_view text, const std::function<bool(std::size_t, std::string_view)>& visit)
{
    std::size_t number = 0;
    while (!text.empty())
    {
        // Without a final '\n', end is npos: substr then takes the rest, and the last line is
        // still visited.
        const std::size_t end = text.find('\n');
        const std::string_view line = TrimmedRight(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Blank lines count too, so the number in a message matches the line in the file.
        ++number;
        if (!line.empty() && !visit(number, line))
            return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> DecodeHexBytes(std::string_view digits)
{
    // An empty text passes and gives an empty vector, not nullopt, so a caller that needs bytes
    // must check the size.
    if (digits.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t at = 0; at < digits.size(); at += 2)
    {
        const int high = HexDigit(digits[at]);
        const int low = HexDigit(digits[at + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

void AppendHexByte(std::string& text, std::uint8_t byte)
{
    constexpr const char* DIGITS = "0123456789ABCDEF";
    text.push_back(DIGITS[byte >> 4]);
    text.push_back(DIGITS[byte & 0x0F]);
}

std::string LineError(std::size_t line, std::string_view problem)
{
    std::string text = "line " + std::to_string(line) + ": ";
    text.append(problem);
    return text;
}

bool RecordImage::Set(std::uint64_t address, std::uint8_t byte, std::size_t line, std::string& error)
{
    // Must precede the subtraction, which would wrap to a huge index for an address below the
    // offset.
    if (address < m_Placement.Offset)
    {
        error = LineError(line, "data at " + HexAddress(address) + " lies below the offset " +
                                    HexAddress(m_Placement.Offset));
        return false;
    }
    // With the offset 0x8000, the address 0x8005 is byte 5 of the image.
    const std::uint64_t index = address - m_Placement.Offset;
    if (index >= m_Bytes.size())
    {
        error = LineError(line, "data at " + HexAddress(address) + " lies beyond " + Beyond());
        return false;
    }
    // m_Set tells a byte that a record wrote from one that merely holds the fill value. Repeating
    // the same byte at an address is accepted.
    if (m_Set[index] && m_Bytes[index] != byte)
    {
        error = LineError(line, "data at " + HexAddress(address) +
                                    " overlaps an earlier record with a different byte");
        return false;
    }
    m_Bytes[index] = byte;
    m_Set[index] = true;
    return true;
}

// What the image spans, as the message of a byte beyond it names it.
std::string RecordImage::Beyond() const
{
    std::string text = m_Placement.Chips == 1 ? "the chip's " : "the two chips' ";
    text += std::to_string(m_Bytes.size()) + " bytes";
    if (m_Placement.Offset != 0)
        text += " from " + HexAddress(m_Placement.Offset);
    return text;
}

bool RecordImage::Finish(bool ended, std::string_view endRecords, std::vector<std::uint8_t>& image,
                         std::string& error)
{
    if (!ended)
    {
        error = "the file ends without an end record (" + std::string(endRecords) + ")";
        return false;
    }
    // The bytes are moved out, so the object takes no more data after this.
    image = std::move(m_Bytes);
    return true;
}
