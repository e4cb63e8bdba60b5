// Callback objects: names, blind callbacks and calls through an unset callback.
#include "support/DebugFileCapture.h"
#include "system/c_Callback.h"

#include <gtest/gtest.h>

namespace
{
// Exercises c_Callback through a receiver that keeps the last value and data it was called with,
// so a test can tell that a call arrived and with what. Where the trace matters, a
// DebugFileCapture is opened before the first Execute, and its entries are read after the last
// one.
class Receiver
{
public:
    bool Answer(int value, INT_PTR data)
    {
        lastValue = value;
        lastData = data;
        return value > 0;
    }
    int lastValue = 0;
    INT_PTR lastData = 0;
};

TEST(CallbackTest, UnsetCallbackCallsNothingAndReportsAProgrammersError)
{
    DebugFileCapture capture;
    c_Callback<Receiver> callback;
    EXPECT_FALSE(callback.IsSet());
    EXPECT_FALSE(callback.Execute(1, 2));
    const auto entries = capture.FinishEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, TRACE_PROGRAMMERS_ERROR);
    EXPECT_EQ(entries[0].className, "c_Callback");
    EXPECT_EQ(entries[0].function, "Execute");
    EXPECT_EQ(entries[0].text, "");
}

TEST(CallbackTest, NamedCallbackTracesItsNameAndPassesValueAndData)
{
    DebugFileCapture capture;
    Receiver receiver;
    c_Callback<Receiver> callback;
    callback.Set(&receiver, &Receiver::Answer, "ReadDataCallback", CLASS_GUI);
    char name[c_System::NAME_SLOT_SIZE];
    // Counts the terminating null: "c_Gui::" has 7 characters and "ReadDataCallback" 16, which
    // makes 23 and one more.
    EXPECT_EQ(callback.GetName(name), 24u);
    EXPECT_STREQ(name, "c_Gui::ReadDataCallback");
    int bytes[1] = {};
    EXPECT_TRUE(callback.Execute(7, reinterpret_cast<INT_PTR>(bytes)));
    EXPECT_EQ(receiver.lastValue, 7);
    EXPECT_EQ(receiver.lastData, reinterpret_cast<INT_PTR>(bytes));
    // Answer returns value > 0, so 0 gives false, yet this call is traced like the one before it.
    EXPECT_FALSE(callback.Execute(0, 0));
    const auto texts = TextsOf(capture.FinishEntries(), "c_Callback", "Execute");
    EXPECT_EQ(texts, (std::vector<std::string>{"c_Gui::ReadDataCallback", "c_Gui::ReadDataCallback"}));
}

TEST(CallbackTest, OnlyTheExactNameBlindLeavesNoEntry)
{
    DebugFileCapture capture;
    Receiver receiver;
    c_Callback<Receiver> blind;
    c_Callback<Receiver> lowerCase;
    blind.Set(&receiver, &Receiver::Answer, "Blind", CLASS_PORT);
    lowerCase.Set(&receiver, &Receiver::Answer, "blind", CLASS_PORT);
    // A blind callback still reaches its receiver; just its trace entry is left out.
    EXPECT_TRUE(blind.Execute(3, 0));
    EXPECT_TRUE(lowerCase.Execute(4, 0));
    const auto texts = TextsOf(capture.FinishEntries(), "c_Callback", "Execute");
    EXPECT_EQ(texts, std::vector<std::string>{"c_Port::blind"});
}

TEST(CallbackTest, OverlongNamesAreCutToTheNameSlot)
{
    Receiver receiver;
    c_Callback<Receiver> callback;
    callback.Set(&receiver, &Receiver::Answer, std::string(80, 'n').c_str(), CLASS_CALLBACK);
    char name[c_System::NAME_SLOT_SIZE];
    // The prefix "c_Callback::" takes 12 characters, so 37 of the 80 n's remain, and with the null
    // the count is 50.
    EXPECT_EQ(callback.GetName(name), 50u);
    EXPECT_EQ(std::string(name), "c_Callback::" + std::string(37, 'n'));
}
} // namespace
