#pragma once

#include <array>

// Layout of the command frame sent to the burner. All multi-byte numbers are big-endian; the
// length counts the whole frame, its own two bytes included.
inline constexpr unsigned FRAME_LENGTH_HIGH = 0;
inline constexpr unsigned FRAME_LENGTH_LOW = 1;
inline constexpr unsigned FRAME_ACTION = 2;
inline constexpr unsigned FRAME_TYPE_CODE = 3;
inline constexpr unsigned FRAME_ADDRESS_HIGH = 4;      // block's byte offset / 256 (8- and 518-byte frames)
inline constexpr unsigned FRAME_ADDRESS_LOW = 5;       // always 0
inline constexpr unsigned FRAME_BLOCK_LENGTH_HIGH = 6; // 8-byte frame only
inline constexpr unsigned FRAME_BLOCK_LENGTH_LOW = 7;  // 8-byte frame only
inline constexpr unsigned FRAME_DATA = 6;              // 518-byte frame: the block to burn

// Blank check and erase end after the type code; reads carry address and block length; burns
// carry address and one block of data.
inline constexpr unsigned FRAME_LENGTH_SHORT = 4;
inline constexpr unsigned FRAME_LENGTH_READ = 8;
inline constexpr unsigned FRAME_LENGTH_BURN = 518;
inline constexpr unsigned FRAME_LENGTH_MAX = FRAME_LENGTH_BURN;

// Reads and burns move through the EPROM in blocks of this size; every EPROM size is a multiple.
inline constexpr unsigned BLOCK_SIZE = 512;
// One step of the address high byte.
inline constexpr unsigned ADDRESS_UNIT = 256;

// Action codes, frame byte 2.
enum : unsigned char
{
    ACTION_READ_COPY = 0,
    ACTION_READ_MASTER = 1,
    ACTION_BURN_FAST = 2,
    ACTION_BLANKCHECK = 3,
    ACTION_BURN_SLOW = 4,
    ACTION_ERASE = 5,
};

// What one action's frame looks like and what the burner answers to it.
struct BurnerAction
{
    unsigned char Code;
    const char* Name;
    const char* Socket;   // "Master" or "Copy"
    unsigned FrameLength; // 4, 8 or 518
    unsigned DataBytes;   // bytes that follow the result byte (a read's block)
    bool SecondResult;    // a burn sends a second result byte once the block is programmed
};

// Indexed by action code.
inline constexpr std::array<BurnerAction, 6> g_BurnerActions{{
    {ACTION_READ_COPY, "read", "Copy", FRAME_LENGTH_READ, BLOCK_SIZE, false},
    {ACTION_READ_MASTER, "read", "Master", FRAME_LENGTH_READ, BLOCK_SIZE, false},
    {ACTION_BURN_FAST, "burn fast", "Copy", FRAME_LENGTH_BURN, 0, true},
    {ACTION_BLANKCHECK, "blank check", "Copy", FRAME_LENGTH_SHORT, 0, false},
    {ACTION_BURN_SLOW, "burn slow", "Copy", FRAME_LENGTH_BURN, 0, true},
    {ACTION_ERASE, "erase", "Copy", FRAME_LENGTH_SHORT, 0, false},
}};
