#pragma once
// The rows of a hex view, whichever backend draws them: 16 bytes a row, each row its address,
// the bytes in hexadecimal and the same bytes as text.

#include "framework/WindowTypes.h"

#include <cstddef>
#include <span>
#include <string>

namespace HexRows
{
constexpr int kBytesPerRow = 16;

int RowCount(std::size_t size);
// The row's first address, in four hexadecimal digits or as many as the last address needs.
std::string AddressText(int row, std::size_t size);
// "3F".
std::string ByteText(BYTE byte);
// The byte as a character of the text column: printable ASCII as itself, others as '.'.
char TextOf(BYTE byte);
// The bytes of the row as the text column shows them.
std::string RowText(std::span<const BYTE> bytes, int row);
// Bytes as hex text for the clipboard: "00 FF 12", 16 to a line.
std::string HexText(std::span<const BYTE> bytes);
} // namespace HexRows
