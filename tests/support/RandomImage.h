#pragma once
// EPROM images for tests: the same bytes for the same seed.

#include <cstddef>
#include <random>
#include <string>

inline std::string RandomImage(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string image(size, '\0');
    for (char& byte : image)
        byte = static_cast<char>(generator() & 0xFF);
    return image;
}
