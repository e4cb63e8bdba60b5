/*
 * Finds rows of the fixed EPROM table by exact text, both public lookups sharing one linear
 * search.
 */
#include "burner/protocol/EpromTypes.h"

#include <algorithm>

namespace
{
// column is a pointer to member that selects which text of each row is compared.
const EpromType* FindRow(std::string_view text, const char* EpromType::*column)
{
    const auto found = std::find_if(g_EpromTypes.begin(), g_EpromTypes.end(),
                                    [&](const EpromType& type) { return text == type.*column; });
    return found == g_EpromTypes.end() ? nullptr : &*found;
}
} // namespace

const EpromType* FindEpromType(std::string_view name)
{
    return FindRow(name, &EpromType::Name);
}

const EpromType* FindEpromTypeOfComboText(std::string_view text)
{
    return FindRow(text, &EpromType::ComboText);
}
