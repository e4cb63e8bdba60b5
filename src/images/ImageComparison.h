#pragma once
// Where a file and a chip differ, as --diff lists it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The address in upper-case hexadecimal, in as many digits as the last address of an image of
// that size needs.
std::string AddressText(std::size_t address, std::size_t size);

// One line "ADDRESS: file XX, chip YY" for each of the first limit differing bytes, the address
// in as many hexadecimal digits as the chip's last address needs; then "... and K more" when K
// more differ.
std::vector<std::string> DifferenceLines(std::span<const std::uint8_t> file,
                                         std::span<const std::uint8_t> chip, std::size_t limit);
