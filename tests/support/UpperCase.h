#pragma once
// Port and device names as the system code upper-cases them: ASCII letters only, whatever the locale.

#include <string>

inline std::string UpperCase(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}
