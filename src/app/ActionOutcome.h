#pragma once
// The status texts with which an action ends, and what each means to someone who reads only the
// status line (eprom-burner-cli turns it into its exit status): success, a negative result (the
// EPROM is not blank, it differs from the file) or failure. The burner's own result texts come
// from its result table; the texts the program makes itself are here.

#include <string>

enum class ActionOutcome
{
    Succeeded,
    Negative,
    Failed,
};

inline constexpr const char* COMPARE_EQUAL_TEXT = "Compare Result: Eprom and file are equal.";
inline constexpr const char* SAVED_TO_FILE_TEXT = "Eprom content successfully saved to file.";

// "Compare Result: Eprom and file differ in N Bytes !"
std::string CompareDifferText(unsigned differences);
// "Error: The connection to the burner was lost: DEVICE is gone."
std::string ConnectionLostText(const std::string& device);

// What the status line's last text stands for; any text not named here is a failure.
ActionOutcome OutcomeOfStatus(const std::string& status);
