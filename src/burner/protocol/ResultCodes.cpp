/*
 * Turns a result byte from the burner into display text by scanning a small constant table.
 */
#include "burner/protocol/ResultCodes.h"

#include <array>

namespace
{
struct ResultText
{
    unsigned char Code;
    const char* Text;
};

// Rows are matched by Code, not by position, since the codes have gaps, as from 3 to 129.
constexpr std::array<ResultText, 10> RESULT_TEXTS{{
    {RESULT_OK, "Command successfully executed."},
    {RESULT_BURNING, "Burning in progress..."},
    {RESULT_NOT_BLANK, "Blankcheck result: Eprom not empty."},
    {RESULT_BLOCK_TOO_LARGE, "Error: Datablock too large."},
    {RESULT_INVALID_COMMAND, "Error: Invalid command."},
    {RESULT_INVALID_TYPE, "Error: Invalid Eprom type."},
    {RESULT_ADDRESS_RANGE, "Error: Address range exceeded."},
    {RESULT_INVALID_START, "Error: Invalid start address."},
    {RESULT_EPROM_NOT_EMPTY, "Error: Eprom is not empty."},
    {RESULT_BURN_FAILED, "Error: Eprom could not be burned."},
}};

constexpr const char* UNKNOWN_RESULT_TEXT = "Unknown error code from burner.";
} // namespace

const char* GetResultText(unsigned char code)
{
    for (const ResultText& entry : RESULT_TEXTS)
    {
        if (entry.Code == code)
        {
            return entry.Text;
        }
    }
    // Code 2, for example, has no row and ends here, so callers never get null.
    return UNKNOWN_RESULT_TEXT;
}
