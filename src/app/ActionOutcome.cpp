/*
 * Builds the two status texts that have a variable part and sorts an action's last status text
 * into success, negative result or failure by comparing strings. The builder and the recogniser
 * share both halves of the compare text, so a change of wording reaches both at once.
 */
#include "app/ActionOutcome.h"

#include "burner/protocol/ResultCodes.h"

namespace
{
constexpr const char* COMPARE_DIFFER_START = "Compare Result: Eprom and file differ in ";
constexpr const char* COMPARE_DIFFER_END = " Bytes !";

bool IsCompareDifferText(const std::string& status)
{
    // The count in between is not examined, so 1 and 32768 differing bytes both match.
    return status.starts_with(COMPARE_DIFFER_START) && status.ends_with(COMPARE_DIFFER_END);
}
} // namespace

std::string CompareDifferText(unsigned differences)
{
    return COMPARE_DIFFER_START + std::to_string(differences) + COMPARE_DIFFER_END;
}

std::string ConnectionLostText(const std::string& device)
{
    return "Error: The connection to the burner was lost: " + device + " is gone.";
}

ActionOutcome OutcomeOfStatus(const std::string& status)
{
    if (status == GetResultText(RESULT_OK) || status == COMPARE_EQUAL_TEXT || status == SAVED_TO_FILE_TEXT)
        return ActionOutcome::Succeeded;
    if (status == GetResultText(RESULT_NOT_BLANK) || IsCompareDifferText(status))
        return ActionOutcome::Negative;
    return ActionOutcome::Failed;
}
