// The command and answer exchange through the real port, against the burner emulator on a
// pseudo-terminal: the frames on the line, the trace of every exchange, time-outs and refusals.
#include "burner-sim/BurnerSim.h"

#include "burner/c_Parser.h"
#include "burner/protocol/BurnerFrame.h"
#include "burner/protocol/ResultCodes.h"
#include "port/c_Port.h"
#include "support/DebugFileCapture.h"
#include "support/FaultSerialDevice.h"
#include "support/PortTestSupport.h"
#include "support/RandomImage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Bytes = std::vector<BYTE>;

// Sends commands through the global parser and port and judges both what the callbacks receive and
// what the trace says. Driver starts an exchange, and its callbacks, which normally run on another
// thread, record each outcome and start the next step until the plan is finished. A mutex and a
// condition variable carry the results back to the waiting test. ParserTest puts a BurnerSim on
// the other end of the line; ParserDriverTest uses a scripted device for failures. A test opens
// the port, runs its exchanges, waits for them, and only then reads the trace, since fetching the
// entries closes the port.
struct PortTimeOuts
{
    // Milliseconds, handed to SetTimeOuts in this order.
    DWORD rxInterval;
    DWORD rxTotal;
    DWORD txTotal;
};
// Short port time-outs keep the waits for a silent burner brief; exchanges that must succeed get
// generous ones, so that a loaded machine does not turn them into time-outs.
constexpr PortTimeOuts SHORT_TIMEOUTS{50, 300, 300};
constexpr PortTimeOuts GENEROUS_TIMEOUTS{2000, 5000, 5000};

// The angle brackets are escaped because the trace text is markup, as the <br> in Hex shows.
constexpr const char* SNIP = ".... &lt;snip&gt;";

// Builds the text the trace is expected to hold: two capital hex digits and a blank for each byte,
// a <br> before every 17th, and the snip mark if bytes were left out. With a limit of 15, a 4-byte
// frame appears whole as "00 04 03 03 ", while 518 bytes give 45 characters and the mark.
std::string Hex(const Bytes& bytes, std::size_t shown)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && i < shown; ++i)
    {
        // Two digits, the blank and the terminating NUL.
        char group[4];
        std::snprintf(group, sizeof group, "%02X ", bytes[i]);
        text += (i > 0 && i % 16 == 0 ? "<br>" : "") + std::string(group);
    }
    return bytes.size() > shown ? text + SNIP : text;
}

struct Outcome
{
    std::string callback; // which of the two result callbacks
    int status;
    std::string data; // the bytes handed on: the awaited count for status 0, the text else
    bool onCallingThread;
};

// Drives actions the way the dialog does: a result callback for 1-byte results and one for data
// blocks, each chaining the next exchange from inside the callback.
class Driver
{
public:
    // Both callbacks are bound to this object, so a Driver must outlive the exchanges it started.
    Driver()
    {
        m_ResultCallback.Set(this, &Driver::OnResult, "CmdSentCallback", CLASS_GUI);
        m_DataCallback.Set(this, &Driver::OnData, "ReadDataCallback", CLASS_GUI);
    }

    void Command(const Bytes& frame, unsigned answerLength = 1)
    {
        Begin(Plan::Single, frame, 0);
        // Must follow Begin, which resets it to 1, and precede SendCommand, because OnResult
        // copies this many bytes and may run before the call returns.
        m_AnswerLength = answerLength;
        g_Parser.SendCommand(m_Frame, static_cast<int>(frame.size()), answerLength, &m_ResultCallback);
    }

    void Listen(unsigned count)
    {
        Begin(Plan::Single, {}, count);
        g_Parser.Listen(count, &m_DataCallback);
    }

    // A read of a whole EPROM: frame, result, block, next frame.
    void Read(BYTE action, BYTE typeCode, unsigned size)
    {
        // The first two bytes are the frame's length, high byte first: 0 and 8 here, 2 and 6 (518)
        // for a burn. The 2 and 0 near the end are the 512 bytes asked for.
        Begin(Plan::Read, {0, 8, action, typeCode, 0, 0, 2, 0}, BLOCK_SIZE);
        m_Size = size;
        g_Parser.SendCommand(m_Frame, 8, 1, &m_ResultCallback);
    }

    // A burn of the whole image: 518-byte frame, result 1, second result, next frame.
    void Burn(BYTE typeCode, const std::string& image)
    {
        // Only the six leading bytes are set here; SendBlock adds the data. The image must be a
        // whole number of blocks, since each copy takes a full BLOCK_SIZE.
        Begin(Plan::Burn, {2, 6, ACTION_BURN_FAST, typeCode, 0, 0}, 1);
        m_Image = image;
        m_Size = static_cast<unsigned>(image.size());
        SendBlock();
    }

    bool WaitUntilDone()
    {
        std::unique_lock lock(m_Mutex);
        // The condition is tested before waiting, so an exchange that ended earlier is not missed.
        // After 20 seconds the result is false, and the test fails instead of hanging.
        return m_Changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_Done; });
    }

    // The outcome of a single exchange once it is there; status -1 when there is not exactly one.
    Outcome Only()
    {
        const Outcome none{"", -1, "", false};
        if (!WaitUntilDone())
            return none;
        const std::vector<Outcome> outcomes = Outcomes();
        return outcomes.size() == 1 ? outcomes.front() : none;
    }

    std::vector<Outcome> Outcomes()
    {
        // Returns a copy made under the lock, because a callback may still be adding outcomes.
        std::lock_guard lock(m_Mutex);
        return m_Outcomes;
    }

    // Handed out without the lock, so call it only after WaitUntilDone. Begin does not clear it:
    // blocks from several reads by one Driver would add up.
    const std::string& Data() const { return m_Read; }

private:
    enum class Plan
    {
        Single,
        Read,
        Burn
    };

    // Has to run before the parser is called: a refused exchange reports its outcome inside that
    // very call, and clearing afterwards would erase it.
    void Begin(Plan plan, const Bytes& frame, unsigned listenCount)
    {
        std::lock_guard lock(m_Mutex);
        m_Plan = plan;
        std::copy(frame.begin(), frame.end(), m_Frame);
        m_ListenCount = listenCount;
        m_AnswerLength = 1;
        m_Offset = 0;
        m_SecondResult = false;
        m_Done = false;
        m_Outcomes.clear();
        // Remembered so that Record can tell whether a callback came from inside the call or from
        // another thread.
        m_Caller = std::this_thread::get_id();
    }

    void Record(const char* callback, int status, INT_PTR data, std::size_t count)
    {
        const char* bytes = reinterpret_cast<const char*>(data);
        std::lock_guard lock(m_Mutex);
        // On success the data is counted bytes that may contain zeros: a result of 00 must become
        // a string of length 1, not an empty one. For any other status it is text ending in NUL.
        m_Outcomes.push_back({callback, status,
                              status == EXCHANGE_OK ? std::string(bytes, count) : std::string(bytes),
                              std::this_thread::get_id() == m_Caller});
    }

    void Finish()
    {
        std::lock_guard lock(m_Mutex);
        m_Done = true;
        // Outcomes are recorded before this point, so a woken test finds the last one in place.
        m_Changed.notify_all();
    }

    bool OnResult(int status, INT_PTR data)
    {
        Record("result", status, data, m_AnswerLength);
        // The status is tested first because only a successful exchange has a result byte in data.
        // For a burn, one block runs SendBlock, result 01, AskSecondResult, result 00, and
        // SendBlock again; m_SecondResult tells the two results apart, as both arrive here.
        if (status != EXCHANGE_OK || IsErrorResult(reinterpret_cast<const BYTE*>(data)[0]) ||
            m_Plan == Plan::Single)
            Finish();
        else if (m_Plan == Plan::Read)
            g_Parser.Listen(BLOCK_SIZE, &m_DataCallback);
        else if (m_SecondResult)
            SendBlock();
        else
            AskSecondResult();
        return true;
    }

    bool OnData(int status, INT_PTR data)
    {
        Record("data", status, data, m_ListenCount);
        if (status != EXCHANGE_OK || m_Plan == Plan::Single)
        {
            Finish();
            return true;
        }
        m_Read.append(reinterpret_cast<const char*>(data), BLOCK_SIZE);
        // Moves on before the size is compared: for 2048 bytes the offsets 512, 1024 and 1536 each
        // send another frame, and 2048 finishes, which makes four frames.
        NextBlock();
        if (m_Offset < m_Size)
            g_Parser.SendCommand(m_Frame, 8, 1, &m_ResultCallback);
        else
            Finish();
        return true;
    }

    void SendBlock()
    {
        // Reached after the second result of the last block, so the burn ends only once that block
        // is confirmed.
        if (m_Offset >= m_Size)
        {
            Finish();
            return;
        }
        m_SecondResult = false;
        std::memcpy(m_Frame + FRAME_DATA, m_Image.data() + m_Offset, BLOCK_SIZE);
        g_Parser.SendCommand(m_Frame, FRAME_LENGTH_BURN, 1, &m_ResultCallback);
    }

    void AskSecondResult()
    {
        // Set before Listen, because the answer may arrive on another thread before Listen
        // returns.
        m_SecondResult = true;
        // The address may change already, since the frame is not sent again until the second
        // result is in.
        NextBlock();
        g_Parser.Listen(1, &m_ResultCallback);
    }

    void NextBlock()
    {
        m_Offset += BLOCK_SIZE;
        // The frame carries the high byte of the address: offset 512 gives 2, and offset 1536
        // gives 6.
        m_Frame[FRAME_ADDRESS_HIGH] = static_cast<BYTE>(m_Offset / ADDRESS_UNIT);
    }

    c_Callback<Driver> m_ResultCallback;
    c_Callback<Driver> m_DataCallback;
    // Large enough for the longest frame built here, the 518 bytes of a burn.
    BYTE m_Frame[2000] = {};
    Plan m_Plan = Plan::Single;
    unsigned m_ListenCount = 0;
    unsigned m_AnswerLength = 1;
    unsigned m_Offset = 0;
    unsigned m_Size = 0;
    bool m_SecondResult = false;
    std::string m_Image;
    std::string m_Read;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Done = false;
    std::vector<Outcome> m_Outcomes;
    std::thread::id m_Caller;
};

bool OpenPort(const std::string& name, const PortTimeOuts& timeOuts)
{
    PortSettings settings = LineSettings("OFF", "115200");
    // The order matters: settings and time-outs apply to an open port, and the chain stops at the
    // first step that fails.
    return g_Port.OpenPort(name.c_str()) && g_Port.ConfigPort(settings) &&
           g_Port.SetTimeOuts(timeOuts.rxInterval, timeOuts.rxTotal, timeOuts.txTotal);
}

// The port on the line of a burner emulator, with the debug file open.
class ParserTest : public testing::Test
{
protected:
    void Start(BurnerSimConfig config = {}, const PortTimeOuts& timeOuts = GENEROUS_TIMEOUTS)
    {
        // Must agree with the rate OpenPort sets, whatever the test put into its configuration.
        config.Line.BitRate = 115200;
        // The emulator comes first because the name of the port to open is known only once it has
        // started.
        m_Sim = std::make_unique<BurnerSim>(std::move(config));
        std::string error;
        ASSERT_TRUE(m_Sim->Start(error)) << error;
        // The port takes the name below /dev, as it takes COM1.
        ASSERT_TRUE(OpenPort(m_Sim->PortName().substr(std::strlen("/dev/")), timeOuts));
    }

    // The port is global and outlives the fixture. Closing it here, before the members are
    // destroyed, keeps it from reaching a dead Driver or staying open for the next test.
    void TearDown() override { g_Port.ClosePort(); }

    std::vector<TraceEntry> Entries()
    {
        // Closed first, so that no exchange is still running when the capture is finished.
        g_Port.ClosePort();
        return m_Capture.FinishEntries();
    }

    std::vector<std::string> ParserTexts(const std::string& function)
    {
        // The first call closes the port and keeps the entries for later calls, so it must come
        // after the last exchange. Tests that use m_Entries directly rely on an earlier call of
        // this method.
        if (m_Entries.empty())
            m_Entries = Entries();
        return TextsOf(m_Entries, "c_Parser", function);
    }

    std::string Image(const std::string& name, const std::string& bytes)
    {
        EXPECT_TRUE(m_Folder.Write(name, bytes));
        return m_Folder.File(name);
    }

    // Declared first, so that the capture is already running when a test opens the port.
    DebugFileCapture m_Capture;
    TempDir m_Folder{"parser-test"};
    std::unique_ptr<BurnerSim> m_Sim;
    Driver m_Driver;
    std::vector<TraceEntry> m_Entries;
};

TEST_F(ParserTest, ReadOfA2716SendsFourFramesAndPassesOnEveryBlock)
{
    const std::string master = RandomImage(2048, 1);
    BurnerSimConfig config;
    config.MasterImage = Image("master.bin", master);
    Start(config);
    m_Driver.Read(ACTION_READ_MASTER, 0, 2048);
    ASSERT_TRUE(m_Driver.WaitUntilDone());
    EXPECT_EQ(m_Driver.Data(), master);
    const std::vector<Outcome> outcomes = m_Driver.Outcomes();
    // Four blocks, each with a result byte and a data block.
    ASSERT_EQ(outcomes.size(), 8u);
    for (const Outcome& outcome : outcomes)
    {
        EXPECT_EQ(outcome.status, EXCHANGE_OK);
        // With the port open, results never arrive inside the call that asked for them.
        EXPECT_FALSE(outcome.onCallingThread);
    }

    std::vector<std::string> frames;
    std::vector<std::string> blocks;
    for (unsigned block = 0; block < 4; ++block)
    {
        // Each block is two units of 256 bytes further on, so the address bytes are 0, 2, 4 and 6.
        frames.push_back(Hex({0, 8, ACTION_READ_MASTER, 0, static_cast<BYTE>(block * 2), 0, 2, 0}, 15));
        const std::string data = master.substr(block * BLOCK_SIZE, BLOCK_SIZE);
        blocks.push_back("Received 512 Bytes");
        blocks.push_back(Hex(Bytes(data.begin(), data.end()), 15));
    }
    EXPECT_EQ(ParserTexts("SendCommand"), frames);
    EXPECT_EQ(ParserTexts("GetResult"), std::vector<std::string>(4, "00 "));
    EXPECT_EQ(ParserTexts("AnswerRecvd"), blocks);
    EXPECT_EQ(ParserTexts("Listen"), std::vector<std::string>(4, "Listen : 512 characters requested"));
    const auto answers = EntriesOf(m_Entries, "c_Parser", "AnswerRecvd");
    for (const TraceEntry& entry : answers)
        EXPECT_EQ(entry.type, TRACE_ANSWER);
    EXPECT_EQ(EntriesOf(m_Entries, "c_Parser", "SendCommand").front().type, TRACE_COMMAND);
    EXPECT_EQ(EntriesOf(m_Entries, "c_Parser", "GetResult").front().type, TRACE_ANSWER);
}

TEST_F(ParserTest, BlankCheckOfA27128IsTracedWhole)
{
    std::string copy(16384, '\xFF');
    // A single byte that is not FF is enough to make the chip count as not blank.
    copy[9000] = 0;
    BurnerSimConfig config;
    config.CopyImage = Image("copy.bin", copy);
    Start(config);
    m_Driver.Command({0, 4, ACTION_BLANKCHECK, 3});
    const Outcome outcome = m_Driver.Only();
    EXPECT_EQ(outcome.status, EXCHANGE_OK);
    EXPECT_EQ(outcome.data, std::string(1, static_cast<char>(RESULT_NOT_BLANK)));
    // Four bytes are below the limit of 15, so there is no snip mark.
    EXPECT_EQ(ParserTexts("SendCommand"), std::vector<std::string>{"00 04 03 03 "});
    EXPECT_EQ(ParserTexts("GetResult"), std::vector<std::string>{"03 "});
}

TEST_F(ParserTest, BurnOfA2532SendsTypeCode5InEveryBlockAndTracesItsStart)
{
    const std::string image = RandomImage(4096, 5);
    BurnerSimConfig config;
    // The file does not exist yet; the emulator leaves the burnt content there for the comparison
    // below.
    config.CopyImage = m_Folder.File("copy.bin");
    Start(config);
    m_Driver.Burn(5, image);
    ASSERT_TRUE(m_Driver.WaitUntilDone());
    EXPECT_EQ(m_Folder.Read("copy.bin"), image);
    const std::vector<Outcome> outcomes = m_Driver.Outcomes();
    ASSERT_EQ(outcomes.size(), 16u);
    // Outcomes alternate: even ones say that burning has begun, odd ones that the block is done.
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        EXPECT_EQ(outcomes[i].data, std::string(1, i % 2 == 0 ? RESULT_BURNING : RESULT_OK)) << i;

    // Each 518-byte frame shows its first 15 bytes and the snip mark; each second result is
    // a listened byte.
    std::vector<std::string> frames;
    for (unsigned block = 0; block < 8; ++block)
    {
        Bytes frame{2, 6, ACTION_BURN_FAST, 5, static_cast<BYTE>(block * 2), 0};
        frame.insert(frame.end(), image.begin() + block * BLOCK_SIZE,
                     image.begin() + (block + 1) * BLOCK_SIZE);
        frames.push_back(Hex(frame, 15));
    }
    EXPECT_EQ(ParserTexts("SendCommand"), frames);
    // Fifteen groups of three characters, then the mark.
    EXPECT_EQ(frames[0].size(), 15 * 3 + std::strlen(SNIP));
    EXPECT_EQ(ParserTexts("GetResult"), std::vector<std::string>(8, "01 "));
    EXPECT_EQ(ParserTexts("Listen"), std::vector<std::string>(8, "Listen : 1 characters requested"));
    std::vector<std::string> second;
    for (int block = 0; block < 8; ++block)
        second.insert(second.end(), {"Received 1 Bytes", "00 "});
    EXPECT_EQ(ParserTexts("AnswerRecvd"), second);
}

TEST_F(ParserTest, AnAnswerToACommandIsTracedWithoutLimit)
{
    const std::string master = RandomImage(2048, 2);
    BurnerSimConfig config;
    config.MasterImage = Image("master.bin", master);
    Start(config);
    // Asks for 20 bytes as the direct answer: the result byte and the first 19 of the block.
    // GetResult shows all of them, while AnswerRecvd and SendCommand stop at 15, and the 17th byte
    // brings a line break.
    m_Driver.Command({0, 8, ACTION_READ_MASTER, 0, 0, 0, 2, 0}, 20);
    const Outcome outcome = m_Driver.Only();
    EXPECT_EQ(outcome.status, EXCHANGE_OK);
    const std::string answer = std::string(1, RESULT_OK) + master.substr(0, 19);
    EXPECT_EQ(outcome.data, answer);
    EXPECT_EQ(ParserTexts("GetResult"),
              std::vector<std::string>{Hex(Bytes(answer.begin(), answer.end()), 20)});
    EXPECT_NE(ParserTexts("GetResult").front().find("<br>"), std::string::npos);
}

TEST_F(ParserTest, AnAnswerLargerThanTheBufferIsAwaitedAsFarAsItFits)
{
    BurnerSimConfig config;
    config.Faults.SilentFromBlock = 0;
    Start(config, SHORT_TIMEOUTS);
    // The burner stays silent, so the exchange can only time out; what counts is the size the port
    // was asked for, 4999 instead of 6000.
    m_Driver.Command({0, 4, ACTION_BLANKCHECK, 0}, 6000);
    EXPECT_EQ(m_Driver.Only().status, EXCHANGE_TIMEOUT);
    EXPECT_EQ(TextsOf(Entries(), "c_Port", "RecvBlock"),
              std::vector<std::string>{"BytesToRecv 4999, Callback c_Parser::GetResult"});
}

TEST_F(ParserTest, ListenOf5000AsksThePortFor4999)
{
    BurnerSimConfig config;
    config.Faults.SilentFromBlock = 0;
    Start(config, SHORT_TIMEOUTS);
    m_Driver.Listen(5000);
    ASSERT_TRUE(m_Driver.WaitUntilDone());
    // The parser's trace names the count the caller wanted, the port's trace the reduced one.
    EXPECT_EQ(ParserTexts("Listen"), std::vector<std::string>{"Listen : 5000 characters requested"});
    EXPECT_EQ(TextsOf(m_Entries, "c_Port", "RecvBlock"),
              std::vector<std::string>{"BytesToRecv 4999, Callback c_Parser::AnswerRecvd"});
}

TEST_F(ParserTest, ABurnerThatNeverAnswersTimesOutInGetResult)
{
    BurnerSimConfig config;
    config.Faults.SilentFromBlock = 0;
    Start(config, SHORT_TIMEOUTS);
    m_Driver.Command({0, 4, ACTION_BLANKCHECK, 0});
    const Outcome outcome = m_Driver.Only();
    EXPECT_EQ(outcome.status, EXCHANGE_TIMEOUT);
    // A time-out passes on an empty text, not a null pointer or leftover bytes.
    EXPECT_EQ(outcome.data, "");
    const auto entries = EntriesOf(Entries(), "c_Parser", "GetResult");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, " ########### Receive TimeOut");
    EXPECT_EQ(entries[0].type, TRACE_BURNER_ERROR);
    EXPECT_EQ(entries[0].traceClass, CLASS_PARSER);
}

TEST_F(ParserTest, ABlockCutShortTimesOutInAnswerRecvdAndPassesNothingOn)
{
    BurnerSimConfig config;
    config.MasterImage = Image("master.bin", RandomImage(2048, 3));
    // Blocks count from 0, so the second one breaks off after 300 bytes. That gives four outcomes:
    // result, full block, result, time-out. The 300 bytes that did arrive are not handed on.
    config.Faults.CutAfter[1] = 300;
    Start(config, SHORT_TIMEOUTS);
    m_Driver.Read(ACTION_READ_MASTER, 0, 2048);
    ASSERT_TRUE(m_Driver.WaitUntilDone());
    const std::vector<Outcome> outcomes = m_Driver.Outcomes();
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes.back().callback, "data");
    EXPECT_EQ(outcomes.back().status, EXCHANGE_TIMEOUT);
    EXPECT_EQ(outcomes.back().data, "");
    // The same size and seed give the same image again.
    const std::string first = RandomImage(2048, 3).substr(0, BLOCK_SIZE);
    EXPECT_EQ(ParserTexts("AnswerRecvd"),
              (std::vector<std::string>{"Received 512 Bytes", Hex(Bytes(first.begin(), first.end()), 15),
                                        " ########### Receive TimeOut"}));
}

TEST_F(ParserTest, APortThatRefusesReportsStatus1BeforeTheCallReturns)
{
    // The port is not open: each exchange is refused at once, on the calling thread, and its
    // outcome is there the moment the call returns.
    for (bool command : {true, false})
    {
        if (command)
            m_Driver.Command({0, 4, ACTION_BLANKCHECK, 0});
        else
            m_Driver.Listen(512);
        // Looks without waiting, which proves that the outcome was there when the call returned;
        // Only alone would also accept a late one.
        ASSERT_EQ(m_Driver.Outcomes().size(), 1u) << command;
        const Outcome outcome = m_Driver.Only();
        EXPECT_EQ(outcome.status, EXCHANGE_FAILED);
        EXPECT_TRUE(outcome.onCallingThread);
        EXPECT_EQ(outcome.data, "");
    }
}

// What a pseudo-terminal cannot be made to do: a send that ends with nothing sent, and a receive
// that cannot be started after the frame went out.
class ParserDriverTest : public ParserTest
{
protected:
    // No emulator here: the port opens the scripted device, which as a member exists before SetUp
    // runs.
    void SetUp() override { ASSERT_TRUE(OpenPort("PARSERFAULT", SHORT_TIMEOUTS)); }

    FaultSerialDevice m_Device{"PARSERFAULT"};
};

TEST_F(ParserDriverTest, AFrameNotSentInFullTimesOut)
{
    // The write ends with nothing sent after the port's whole send time-out of 300 ms.
    m_Device.ScriptWrite({.Count = 0, .DelayMs = SHORT_TIMEOUTS.txTotal});
    m_Driver.Command({0, 4, ACTION_BLANKCHECK, 0});
    const Outcome outcome = m_Driver.Only();
    EXPECT_EQ(outcome.status, EXCHANGE_TIMEOUT);
    EXPECT_EQ(outcome.data, "");
    const auto entries = EntriesOf(Entries(), "c_Parser", "ComandSent");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, " ########### Send TimeOut");
    EXPECT_EQ(entries[0].type, TRACE_BURNER_ERROR);
    // After a failed send no answer may be awaited.
    EXPECT_TRUE(m_Device.Reads().empty());
}

// A transfer that finds the device gone (an adapter pulled out) ends the exchange as failed, at
// whichever step it happens, and nothing is reported as a time-out.
TEST_F(ParserDriverTest, AnExchangeWhoseDeviceWentAwayFails)
{
    // Three places where the loss can show: the write ends in an error, the read starts but ends
    // in an error, or the read cannot even be started.
    const struct
    {
        const char* step;
        std::function<void(FaultSerialDevice&)> fail;
    } steps[] = {
        {"send",
         [](FaultSerialDevice& device) { device.ScriptWrite({.ResultError = ERROR_DEVICE_NOT_CONNECTED}); }},
        {"answer", [](FaultSerialDevice& device)
         { device.ScriptRead({.Data = {}, .ResultError = ERROR_DEVICE_NOT_CONNECTED}); }},
        {"answer's start", [](FaultSerialDevice& device)
         { device.FailCall(SerialCall::ReadFile, ERROR_DEVICE_NOT_CONNECTED); }},
    };
    for (const auto& step : steps)
    {
        // Every step needs a port opened anew, because the mark for a lost device stays until the
        // next open.
        g_Port.ClosePort();
        ASSERT_TRUE(OpenPort("PARSERFAULT", SHORT_TIMEOUTS));
        step.fail(m_Device);
        Driver driver;
        driver.Command({0, 4, ACTION_BLANKCHECK, 0});
        EXPECT_EQ(driver.Only().status, EXCHANGE_FAILED) << step.step;
        EXPECT_TRUE(g_Port.IsDeviceLost()) << step.step;
    }
    for (const std::string& text : ParserTexts("ComandSent"))
        EXPECT_EQ(text.find("TimeOut"), std::string::npos) << text;
    for (const std::string& text : ParserTexts("GetResult"))
        EXPECT_EQ(text.find("TimeOut"), std::string::npos) << text;
    // The next open starts afresh.
    g_Port.ClosePort();
    ASSERT_TRUE(OpenPort("PARSERFAULT", SHORT_TIMEOUTS));
    EXPECT_FALSE(g_Port.IsDeviceLost());
}

TEST_F(ParserDriverTest, AnAnswerThatCannotBeAwaitedFails)
{
    m_Device.FailCall(SerialCall::ReadFile, ERROR_GEN_FAILURE);
    m_Driver.Command({0, 4, ACTION_BLANKCHECK, 0});
    const Outcome outcome = m_Driver.Only();
    EXPECT_EQ(outcome.status, EXCHANGE_FAILED);
    // The call itself succeeded in starting the send; the failure shows only when the answer is to
    // be awaited, on another thread.
    EXPECT_FALSE(outcome.onCallingThread);
    // The explicit length keeps the zero bytes, and shows that the whole frame went out before the
    // failure.
    EXPECT_EQ(m_Device.Written(), std::string("\x00\x04\x03\x00", 4));
}

} // namespace
