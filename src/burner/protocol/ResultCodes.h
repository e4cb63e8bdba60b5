#pragma once

// Result codes, the first byte of each answer of the burner. A code with bit 7 set ends the
// action; a code below 128 lets it go on, even one without a text of its own.
enum : unsigned char
{
    RESULT_OK = 0,
    RESULT_BURNING = 1,
    RESULT_NOT_BLANK = 3,
    RESULT_BLOCK_TOO_LARGE = 129,
    RESULT_INVALID_COMMAND = 130,
    RESULT_INVALID_TYPE = 131,
    RESULT_ADDRESS_RANGE = 132,
    RESULT_INVALID_START = 133,
    RESULT_EPROM_NOT_EMPTY = 134,
    RESULT_BURN_FAILED = 135,
};

inline constexpr unsigned char RESULT_ERROR_BIT = 0x80;

inline constexpr bool IsErrorResult(unsigned char code)
{
    return (code & RESULT_ERROR_BIT) != 0;
}

// The text shown for a result code; "Unknown error code from burner." for a code without one.
const char* GetResultText(unsigned char code);

// Status of one exchange with the burner, as the protocol layer reports it.
enum : int
{
    EXCHANGE_OK = 0,      // the awaited bytes arrived
    EXCHANGE_FAILED = 1,  // the port refused or failed the transfer
    EXCHANGE_TIMEOUT = 2, // the frame was not sent in full or the answer did not arrive in full
};

// Status line texts for a failed exchange, used for sends and receives alike.
inline constexpr const char* EXCHANGE_FAILED_TEXT = "Error: RS232 Send Command Error";
inline constexpr const char* EXCHANGE_TIMEOUT_TEXT = "Error: RS232 Send Command TimeOut";
