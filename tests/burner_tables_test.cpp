// The vocabulary of the burner link: EPROM types, actions, frame layout and result texts.
#include "burner/protocol/BurnerFrame.h"
#include "burner/protocol/EpromTypes.h"
#include "burner/protocol/ResultCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Holds the burner's protocol tables and lookup functions against literal copies of their values,
// so that a changed entry, text or order fails here. The table tests walk the real table and the
// expected rows by one shared index, after checking that both are equally long. The other tests
// feed single names, items and codes to the search functions, misses included, or pin constants.
TEST(EpromTypes, NamesSizesAndTypeCodes)
{
    const struct
    {
        const char* name;
        const char* comboText;
        unsigned size;
        // Not a unique key: the 2716 and the 2816 share 0, the 2732 and the 2732A share 1. The
        // table is not sorted by it either, as the 2532 with 5 stands before the 2764 with 2.
        unsigned typeCode;
        bool erasable;
    } expected[] = {
        {"2716", "2716       ( 25 V )", 2048, 0, false},
        {"2816", "2816", 2048, 0, true},
        {"2732", "2732       ( 25 V )", 4096, 1, false},
        {"2732A", "2732A     ( 21 V )", 4096, 1, false},
        {"2532", "2532", 4096, 5, false},
        {"2764", "2764       ( 21 V )", 8192, 2, false},
        {"27128", "27128     ( 21 V )", 16384, 3, false},
        {"27256", "27256     ( 12 V )", 32768, 4, false},
    };
    // Must stop the test on a mismatch: the loop runs to the real table's size and would read past
    // the end of the expected rows if that table were longer.
    ASSERT_EQ(g_EpromTypes.size(), std::size(expected));
    for (std::size_t i = 0; i < g_EpromTypes.size(); ++i)
    {
        const EpromType& type = g_EpromTypes[i];
        EXPECT_STREQ(type.Name, expected[i].name);
        EXPECT_STREQ(type.ComboText, expected[i].comboText);
        EXPECT_EQ(type.Size, expected[i].size) << type.Name;
        EXPECT_EQ(type.TypeCode, expected[i].typeCode) << type.Name;
        EXPECT_EQ(type.Erasable, expected[i].erasable) << type.Name;
        // Only the EEPROM is not burned slowly.
        EXPECT_EQ(type.BurnsSlow, !expected[i].erasable) << type.Name;
        EXPECT_EQ(type.Size % BLOCK_SIZE, 0u) << type.Name;
        EXPECT_LT(type.TypeCode, EPROM_TYPE_CODE_COUNT) << type.Name;
        EXPECT_LE(type.Size, MAX_EPROM_SIZE) << type.Name;
        // The item shows the voltage in parentheses after the name.
        const std::string combo = type.ComboText;
        const std::string voltage = type.Voltage;
        EXPECT_TRUE(combo.starts_with(type.Name)) << type.Name;
        // An item without a voltage is the bare name, as for the 2816 and the 2532. The 2764 has
        // "21 V", so its item differs from its name and ends with "( 21 V )".
        EXPECT_EQ(combo == type.Name, voltage.empty()) << type.Name;
        EXPECT_TRUE(voltage.empty() || combo.ends_with("( " + voltage + " )")) << type.Name;
    }
}

// By name and by item, each exact and case-sensitive: an item names its type only whole.
TEST(EpromTypes, FoundByNameAndByTheirItem)
{
    // Compares addresses, so the search has to return the table's own element, and moving a row
    // breaks these indices.
    EXPECT_EQ(FindEpromType("2732A"), &g_EpromTypes[3]);
    EXPECT_EQ(FindEpromTypeOfComboText("2732A     ( 21 V )"), &g_EpromTypes[3]);
    EXPECT_EQ(FindEpromTypeOfComboText("2816"), &g_EpromTypes[1]);
    for (const char* unknown : {"", "2732a", "2732A ", "27C16", "2732A     ( 21 V )"})
        EXPECT_EQ(FindEpromType(unknown), nullptr) << unknown;
    for (const char* unknown : {"", "2732A", "2732a     ( 21 V )", "2816 "})
        EXPECT_EQ(FindEpromTypeOfComboText(unknown), nullptr) << unknown;
}

TEST(BurnerFrame, ActionsAndTheirFrames)
{
    const struct
    {
        unsigned code;
        const char* socket;
        unsigned frameLength;
        unsigned dataBytes;
        // Set in just the two rows with a 518-byte frame; the rows with 512 data bytes have a
        // frame of 8.
        bool secondResult;
    } expected[] = {
        {0, "Copy", 8, 512, false}, {1, "Master", 8, 512, false}, {2, "Copy", 518, 0, true},
        {3, "Copy", 4, 0, false},   {4, "Copy", 518, 0, true},    {5, "Copy", 4, 0, false},
    };
    ASSERT_EQ(g_BurnerActions.size(), std::size(expected));
    for (std::size_t i = 0; i < g_BurnerActions.size(); ++i)
    {
        const BurnerAction& action = g_BurnerActions[i];
        EXPECT_EQ(action.Code, expected[i].code);
        EXPECT_STREQ(action.Socket, expected[i].socket) << i;
        EXPECT_EQ(action.FrameLength, expected[i].frameLength) << i;
        EXPECT_EQ(action.DataBytes, expected[i].dataBytes) << i;
        EXPECT_EQ(action.SecondResult, expected[i].secondResult) << i;
    }
    // A burn frame is the address header and one block; the largest EPROM's last block starts at
    // address high byte 126.
    EXPECT_EQ(FRAME_LENGTH_BURN, FRAME_DATA + BLOCK_SIZE);
    // A 32768-byte chip in 512-byte blocks has its last block at 32256, which is 126 * 256.
    EXPECT_EQ((MAX_EPROM_SIZE - BLOCK_SIZE) / ADDRESS_UNIT, 126u);
}

TEST(ResultCodes, TextsAndWhichCodesEndTheAction)
{
    const struct
    {
        unsigned code;
        const char* text;
        // Turns true between 127 and 128 although both have the same text, so the code's range
        // decides, not the text. Code 3 stays below that border: a chip that is not empty is an
        // answer, not an error.
        bool ends;
    } expected[] = {
        {0, "Command successfully executed.", false},     {1, "Burning in progress...", false},
        {2, "Unknown error code from burner.", false},    {3, "Blankcheck result: Eprom not empty.", false},
        {127, "Unknown error code from burner.", false},  {128, "Unknown error code from burner.", true},
        {129, "Error: Datablock too large.", true},       {130, "Error: Invalid command.", true},
        {131, "Error: Invalid Eprom type.", true},        {132, "Error: Address range exceeded.", true},
        {133, "Error: Invalid start address.", true},     {134, "Error: Eprom is not empty.", true},
        {135, "Error: Eprom could not be burned.", true}, {136, "Unknown error code from burner.", true},
        {255, "Unknown error code from burner.", true},
    };
    for (const auto& result : expected)
    {
        const auto code = static_cast<unsigned char>(result.code);
        EXPECT_STREQ(GetResultText(code), result.text) << result.code;
        EXPECT_EQ(IsErrorResult(code), result.ends) << result.code;
    }
}

TEST(ResultCodes, ExchangeStatusTexts)
{
    // A separate numbering from the burner's result codes: 1 is a failed exchange here but
    // "Burning in progress..." there.
    EXPECT_EQ(EXCHANGE_OK, 0);
    EXPECT_EQ(EXCHANGE_FAILED, 1);
    EXPECT_EQ(EXCHANGE_TIMEOUT, 2);
    EXPECT_STREQ(EXCHANGE_FAILED_TEXT, "Error: RS232 Send Command Error");
    EXPECT_STREQ(EXCHANGE_TIMEOUT_TEXT, "Error: RS232 Send Command TimeOut");
}
} // namespace
