#pragma once
// Where a file and a chip differ, as --diff lists it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One line "ADDRESS: file XX, chip YY" for each of the first limit differing bytes, the address
// in as many hexadecimal digits as the chip's last address needs; then "... and K more" when K
// more differ.
std::vector<std::string> DifferenceLines(std::span<const std::uint8_t> file,
                                         std::span<const std::uint8_t> chip, std::size_t limit);
