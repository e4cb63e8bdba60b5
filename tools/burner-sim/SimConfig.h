#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>

enum class LineParity
{
    None,
    Odd,
    Even,
    Mark,
    Space
};

struct LineSettings
{
    std::string Device; // empty: a new pseudo-terminal
    unsigned BitRate = 9600;
    unsigned ByteSize = 8; // 5 to 8
    LineParity Parity = LineParity::None;
    unsigned StopHalfBits = 2; // 2: one stop bit, 3: one and a half, 4: two
    bool Pace = false;         // send no faster than the line would, take frames no faster either
};

// Misbehaviour on request. A block is the 512-byte block at the frame's start address (address
// high byte / 2); blank check and erase frames, which carry no address, are block 0.
struct FaultPlan
{
    std::optional<unsigned> SilentFromBlock; // frames of this block and later are not answered
    std::optional<unsigned> HangUpAtBlock;   // a frame of this block hangs the line up
    std::map<unsigned, unsigned> CutAfter;   // block -> data bytes sent of a read
    std::map<unsigned, unsigned> Alter;      // block -> data bytes of a read sent inverted, from its first
    std::map<unsigned, unsigned> Result;     // block -> first result byte sent instead
    std::map<unsigned, unsigned> Garbage;    // block -> junk bytes sent before the answer
    std::set<unsigned> BreakBefore;          // blocks whose answer follows a break on the line
    std::chrono::milliseconds Delay{0};      // before each answer
};

inline constexpr std::chrono::microseconds MAX_BYTE_TIME{7800}; // a block stays below 4 s

struct BurnerSimConfig
{
    LineSettings Line;
    std::string MasterImage; // empty: a blank chip kept in memory only
    std::string CopyImage;
    bool Type0IsEeprom = false; // type code 0 (2716 and 2816) means a 2816
    std::chrono::microseconds FastByteTime{20};
    std::chrono::microseconds SlowByteTime{100};
    std::chrono::milliseconds ResyncGap{500};
    FaultPlan Faults;
    bool Verbose = false;
};
