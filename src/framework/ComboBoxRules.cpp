/*
 * Orders and matches combo box items without regard to ASCII case. LowerAscii folds the characters
 * for both ordering and matching, and SortedInsertPosition searches with CompareComboItems, so its
 * list must already be in that order.
 */
#include "framework/ComboBoxRules.h"

#include <algorithm>

namespace
{
char LowerAscii(char character)
{
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

bool EqualNoCase(std::string_view left, std::string_view right)
{
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(),
                      [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
}
} // namespace

int CompareComboItems(std::string_view left, std::string_view right)
{
    const size_t common = std::min(left.size(), right.size());
    for (size_t index = 0; index < common; ++index)
    {
        // Compared as unsigned, so bytes above 127 sort after ASCII even where char is signed.
        const auto a = static_cast<unsigned char>(LowerAscii(left[index]));
        const auto b = static_cast<unsigned char>(LowerAscii(right[index]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (left.size() == right.size())
        return 0;
    return left.size() < right.size() ? -1 : 1;
}

int SortedInsertPosition(const std::vector<std::string>& items, std::string_view text)
{
    // upper_bound passes equal items: in "COM1", "COM3" both "com1" and "COM2" get position 1, and
    // "COM4" gets 2, the end.
    const auto position = std::upper_bound(items.begin(), items.end(), text,
                                           [](std::string_view value, const std::string& item)
                                           { return CompareComboItems(value, item) < 0; });
    return static_cast<int>(position - items.begin());
}

bool ComboItemEquals(std::string_view item, std::string_view text)
{
    return EqualNoCase(item, text);
}

bool ComboItemBeginsWith(std::string_view item, std::string_view text)
{
    // The length test comes first because a longer text cannot match; an empty text matches every
    // item.
    return item.size() >= text.size() && EqualNoCase(item.substr(0, text.size()), text);
}
