#pragma once

#include <array>

// The EPROM types the burner knows. A type is found by its name, the combo box item's text before
// "(" with trailing blanks removed; names are compared case-sensitively in the table's order and
// the first equal name wins. Names that share a type code (2716 and 2816, 2732 and 2732A) are the
// same chip to the burner: the frame carries only the code.
struct EpromType
{
    const char* Name;
    const char* ComboText;
    unsigned Size;          // bytes, a multiple of the 512-byte block
    unsigned char TypeCode; // frame byte 3
};

inline constexpr std::array<EpromType, 8> g_EpromTypes{{
    {"2716", "2716       ( 25 V )", 2048, 0},
    {"2816", "2816", 2048, 0},
    {"2732", "2732       ( 25 V )", 4096, 1},
    {"2732A", "2732A     ( 21 V )", 4096, 1},
    {"2764", "2764       ( 21 V )", 8192, 2},
    {"27128", "27128     ( 21 V )", 16384, 3},
    {"27256", "27256     ( 12 V )", 32768, 4},
    {"2532", "2532", 4096, 5},
}};

// Type codes 0 to EPROM_TYPE_CODE_COUNT - 1 are valid in a frame.
inline constexpr unsigned EPROM_TYPE_CODE_COUNT = 6;

// The only type that can be erased (an EEPROM); all others are UV EPROMs.
inline constexpr const char* ERASABLE_EPROM_TYPE = "2816";

// The largest EPROM, the size of the dialog's data buffers' useful part.
inline constexpr unsigned MAX_EPROM_SIZE = 32768;
