#pragma once
// What the fuzz targets share: a check that ends the run where a promise is broken, and inputs
// made of parts separated by NUL bytes (as arguments stand in argv).

#include <cstdlib>
#include <string_view>
#include <vector>

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// The parts between NUL bytes; one empty part for an empty input.
inline std::vector<std::string_view> SplitAtNul(std::string_view bytes)
{
    std::vector<std::string_view> parts;
    for (;;)
    {
        const std::size_t end = bytes.find('\0');
        parts.push_back(bytes.substr(0, end));
        if (end == std::string_view::npos)
            return parts;
        bytes.remove_prefix(end + 1);
    }
}
