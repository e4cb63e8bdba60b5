/*
 * Each conversion takes two MultiByteToWideChar passes: the first only measures, the second fills
 * a string of that size.
 */
#include "framework/win32/WideText.h"

#include <windows.h>

std::wstring WideText(const char* text)
{
    if (text == nullptr)
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    // The measured length counts the terminating zero: "ab" measures 3 and keeps 2.
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}
