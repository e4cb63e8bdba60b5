#pragma once
// How combo boxes order and find items, shared by the framework and the backends.

#include <string>
#include <string_view>
#include <vector>

// Orders two items as a sorted combo box does: ignoring the case of ASCII letters, a shorter
// text before a longer one that it begins ("COM1" < "COM10" < "COM2"). <0, 0, >0.
int CompareComboItems(std::string_view left, std::string_view right);
// Where a sorted combo box puts a new item: after every item that does not sort after it.
int SortedInsertPosition(const std::vector<std::string>& items, std::string_view text);
// Whether the item equals the text, ignoring case (CB_FINDSTRINGEXACT).
bool ComboItemEquals(std::string_view item, std::string_view text);
// Whether the item begins with the text, ignoring case (CB_FINDSTRING, CB_SELECTSTRING).
bool ComboItemBeginsWith(std::string_view item, std::string_view text);
