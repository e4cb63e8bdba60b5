#pragma once

#include <array>
#include <string_view>

// The EPROM types the burner knows, one row each, in the order the type list offers them. Names
// that share a type code (2716 and 2816, 2732 and 2732A) are the same chip to the burner: the
// frame carries only the code.
struct EpromType
{
    const char* Name;
    const char* ComboText;  // the type list's item: the name, then the voltage in parentheses
    const char* Voltage;    // the programming voltage as the item shows it; empty when none is shown
    unsigned Size;          // bytes, a multiple of the 512-byte block
    unsigned char TypeCode; // frame byte 3
    bool Erasable;          // an EEPROM, which the burner erases; UV EPROMs are erased by light
    bool BurnsSlow;         // offers the slow burn
};

inline constexpr std::array<EpromType, 8> g_EpromTypes{{
    {"2716", "2716       ( 25 V )", "25 V", 2048, 0, false, true},
    {"2816", "2816", "", 2048, 0, true, false},
    {"2732", "2732       ( 25 V )", "25 V", 4096, 1, false, true},
    {"2732A", "2732A     ( 21 V )", "21 V", 4096, 1, false, true},
    {"2532", "2532", "", 4096, 5, false, true},
    {"2764", "2764       ( 21 V )", "21 V", 8192, 2, false, true},
    {"27128", "27128     ( 21 V )", "21 V", 16384, 3, false, true},
    {"27256", "27256     ( 12 V )", "12 V", 32768, 4, false, true},
}};

// Type codes 0 to EPROM_TYPE_CODE_COUNT - 1 are valid in a frame.
inline constexpr unsigned EPROM_TYPE_CODE_COUNT = 6;

// The largest EPROM, the size of the dialog's data buffers' useful part.
inline constexpr unsigned MAX_EPROM_SIZE = 32768;

// The type of that name, compared case-sensitively; null when there is none.
const EpromType* FindEpromType(std::string_view name);

// The type whose item in the type list is exactly text; null when there is none.
const EpromType* FindEpromTypeOfComboText(std::string_view text);
