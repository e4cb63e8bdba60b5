// The burner emulator on a real pseudo-terminal, driven from the host's side with plain POSIX
// calls: frame checks, the actions on both sockets, image files, the fault options and the program.
#include "Burner.h"
#include "CommandLine.h"
#include "LineTermios.h"
#include "burner-sim/BurnerSim.h"

#include "burner/protocol/BurnerFrame.h"
#include "burner/protocol/ResultCodes.h"
#include "support/RandomImage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <random>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Codes for byte 3 of a frame. The block limits tested below follow from the sizes: type 0 has 4
// blocks of 512 bytes, type 2 has 16, type 3 has 32 and type 4 has 64.
constexpr std::uint8_t TYPE_2716 = 0;
constexpr std::uint8_t TYPE_2764 = 2;
constexpr std::uint8_t TYPE_27128 = 3;
constexpr std::uint8_t TYPE_27256 = 4;

// Generous: an answer that is due comes within milliseconds.
constexpr auto ANSWER_BOUND = 5s;

// Eight bytes: frame length, action, type, start address and block length, the two-byte numbers
// high byte first. A block is 512 bytes, 0x200, so its number doubled is the address high byte:
// block 31 gives 0x3E and address 0x3E00. A block length of 513 becomes 2, 1.
Bytes ReadFrame(std::uint8_t action, std::uint8_t type, unsigned block, unsigned blockLength = BLOCK_SIZE)
{
    return {0,
            8,
            action,
            type,
            static_cast<std::uint8_t>(block * 2),
            0,
            static_cast<std::uint8_t>(blockLength >> 8),
            static_cast<std::uint8_t>(blockLength & 0xFF)};
}

// The four-byte form for actions on a whole chip, blank check and erase, which need no address.
Bytes ShortFrame(std::uint8_t action, std::uint8_t type)
{
    return {0, 4, action, type};
}

// The length bytes are fixed at 0x0206, 518: six header bytes and 512 of data. With less data the
// frame stays incomplete and the burner goes on waiting for the rest.
Bytes BurnFrame(std::uint8_t type, unsigned block, const Bytes& data, std::uint8_t action = ACTION_BURN_FAST)
{
    Bytes frame{0x02, 0x06, action, type, static_cast<std::uint8_t>(block * 2), 0};
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

// The range is not checked: from + count must lie within the string.
Bytes Slice(const std::string& bytes, std::size_t from, std::size_t count)
{
    return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + count));
}

// The result byte comes first and the block's data, if there is any, follows without a length or
// checksum.
Bytes Answer(std::uint8_t result, const Bytes& data = {})
{
    Bytes answer{result};
    answer.insert(answer.end(), data.begin(), data.end());
    return answer;
}

// The host's end of the line: the pseudo-terminal's slave, raw.
class Host
{
public:
    explicit Host(const std::string& port)
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
        // O_NONBLOCK makes read and write return at once, so that poll in WaitFor is the one place
        // that waits and the deadlines hold.
        m_Fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(m_Fd, 0) << port;
        // Raw mode matters because frames are binary: otherwise the terminal would echo, translate
        // carriage returns and newlines, hold input until a line ends and act on control
        // characters.
        termios line{};
        ::tcgetattr(m_Fd, &line);
        ::cfmakeraw(&line);
        ::tcsetattr(m_Fd, TCSANOW, &line);
    }
    ~Host() { Close(); }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    void Close()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
        // Marks the descriptor as closed, so that the destructor after an explicit Close does not
        // close a number that may by then belong to another file.
        m_Fd = -1;
    }

    void Send(const Bytes& bytes)
    {
        // A write may take just part of a burn frame, so the loop goes on from what was accepted.
        // When nothing was accepted it waits for room, up to ANSWER_BOUND for each wait.
        std::size_t sent = 0;
        while (sent < bytes.size())
        {
            const ssize_t written = ::write(m_Fd, bytes.data() + sent, bytes.size() - sent);
            if (written > 0)
                sent += static_cast<std::size_t>(written);
            else if (!WaitFor(POLLOUT, Clock::now() + ANSWER_BOUND))
                break;
        }
        // A failed ASSERT leaves Send, not the test that called it; the failure is still recorded.
        ASSERT_EQ(sent, bytes.size());
    }

    // Up to count bytes, as many as arrive before the deadline.
    Bytes Receive(std::size_t count, Clock::duration within = ANSWER_BOUND)
    {
        // One deadline for the whole answer: bytes that trickle in do not extend it.
        const auto deadline = Clock::now() + within;
        Bytes bytes(count);
        std::size_t got = 0;
        while (got < count && WaitFor(POLLIN, deadline))
        {
            const ssize_t n = ::read(m_Fd, bytes.data() + got, count - got);
            if (n <= 0 && errno != EAGAIN)
                break;
            if (n > 0)
                got += static_cast<std::size_t>(n);
        }
        // Cuts off the unused zeros, so that a short answer differs in size from the expected one
        // and does not look like data.
        bytes.resize(got);
        return bytes;
    }

    // Takes exactly answerLength bytes. Anything the burner sends beyond them stays on the line
    // and turns up at the front of the next answer, so a surplus byte in one exchange shows as a
    // failure in the next.
    Bytes Exchange(const Bytes& frame, std::size_t answerLength)
    {
        Send(frame);
        return Receive(answerLength);
    }

    // What a read or poll reports once the other side is gone.
    bool SeesHangUp()
    {
        // poll reports POLLHUP without being asked for it. The read must fail or return 0 as well,
        // so an answer byte still waiting makes the result false.
        pollfd fd{m_Fd, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(std::chrono::milliseconds(ANSWER_BOUND).count())) != 1)
            return false;
        std::uint8_t byte = 0;
        return (fd.revents & POLLHUP) != 0 && ::read(m_Fd, &byte, 1) <= 0;
    }

private:
    // False when the deadline has passed, when nothing happens in time and when the line has an
    // error or was hung up. The check for a positive rest comes before poll because a negative
    // timeout would make poll wait without end.
    bool WaitFor(short events, Clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd fd{m_Fd, events, 0};
        return left.count() > 0 && ::poll(&fd, 1, static_cast<int>(left.count())) == 1 &&
               (fd.revents & (POLLERR | POLLHUP)) == 0;
    }

    int m_Fd = -1;
};

// A burner serving on its own thread, and the host's end of its line.
class BurnerSimTest : public testing::Test
{
protected:
    // The burner has to run first: its port name is known to the host only after Start has
    // succeeded.
    void Start(BurnerSimConfig config = {})
    {
        m_Sim = std::make_unique<BurnerSim>(std::move(config));
        std::string error;
        ASSERT_TRUE(m_Sim->Start(error)) << error;
        m_Host = std::make_unique<Host>(m_Sim->PortName());
    }

    // An empty string means that no file is written. The master then has no image path at all,
    // while the copy still gets its path, so that a burn can create the file there.
    BurnerSimConfig WithImages(const std::string& master, const std::string& copy)
    {
        BurnerSimConfig config;
        if (!master.empty())
        {
            EXPECT_TRUE(m_Folder.Write("master.bin", master));
            config.MasterImage = m_Folder.File("master.bin");
        }
        if (!copy.empty())
        {
            EXPECT_TRUE(m_Folder.Write("copy.bin", copy));
        }
        config.CopyImage = m_Folder.File("copy.bin");
        return config;
    }

    Host& host() { return *m_Host; }

    // Members are destroyed in reverse order: the host closes its end, then the burner stops, and
    // the folder with the image files goes last.
    TempDir m_Folder{"burner-sim-test"};
    std::unique_ptr<BurnerSim> m_Sim;
    std::unique_ptr<Host> m_Host;
};

TEST_F(BurnerSimTest, ReadsEachSocketBlockByBlock)
{
    const std::string master = RandomImage(2048, 7);
    const std::string copy = RandomImage(16384, 100);
    Start(WithImages(master, copy));
    for (unsigned block = 0; block < 4; ++block)
        EXPECT_EQ(host().Exchange(ReadFrame(ACTION_READ_MASTER, TYPE_2716, block), 513),
                  Answer(RESULT_OK, Slice(master, block * BLOCK_SIZE, BLOCK_SIZE)));
    // Block 31 is the last one of a 27128: it starts at 15872 and ends at 16384, the size of the
    // image.
    EXPECT_EQ(host().Exchange(ReadFrame(ACTION_READ_COPY, TYPE_27128, 31), 513),
              Answer(RESULT_OK, Slice(copy, 31 * BLOCK_SIZE, BLOCK_SIZE)));
    // A chip larger than its image reads as erased beyond it; a shorter block is served as asked.
    EXPECT_EQ(host().Exchange(ReadFrame(ACTION_READ_MASTER, TYPE_2764, 4), 513),
              Answer(RESULT_OK, Bytes(512, 0xFF)));
    // Asks for 3 bytes from address 512, so the answer is one result byte and three data bytes.
    EXPECT_EQ(host().Exchange(ReadFrame(ACTION_READ_COPY, TYPE_27128, 1, 3), 4),
              Answer(RESULT_OK, Slice(copy, 512, 3)));
}

TEST_F(BurnerSimTest, ChecksEveryFrame)
{
    Start();
    // Every case is a whole frame whose length bytes match its size, so the burner stays in step
    // and needs no silence before the next one. The address cases start exactly at the chip's end:
    // block 4 is 2048 on a 2716, block 64 is 32768 on a 27256. The refused burn gives its error at
    // once, without RESULT_BURNING before it.
    const struct
    {
        const char* what;
        Bytes frame;
        std::uint8_t result;
    } cases[] = {
        {"read frame with a blank check's length",
         {0, 4, ACTION_READ_COPY, TYPE_2716},
         RESULT_INVALID_COMMAND},
        {"blank check with a read's length",
         {0, 8, ACTION_BLANKCHECK, TYPE_2716, 0, 0, 2, 0},
         RESULT_INVALID_COMMAND},
        {"unknown action", {0, 4, 6, TYPE_2716}, RESULT_INVALID_COMMAND},
        {"erase of a UV EPROM", ShortFrame(ACTION_ERASE, TYPE_2764), RESULT_INVALID_COMMAND},
        {"type code 6", ShortFrame(ACTION_BLANKCHECK, 6), RESULT_INVALID_TYPE},
        {"type code 255", ReadFrame(ACTION_READ_MASTER, 255, 0), RESULT_INVALID_TYPE},
        {"block beyond a 2716", ReadFrame(ACTION_READ_MASTER, TYPE_2716, 4), RESULT_ADDRESS_RANGE},
        {"block beyond a 27256", ReadFrame(ACTION_READ_COPY, TYPE_27256, 64), RESULT_ADDRESS_RANGE},
        {"burn beyond a 2764", BurnFrame(TYPE_2764, 16, Bytes(512, 0)), RESULT_ADDRESS_RANGE},
        {"start address low byte 1", {0, 8, ACTION_READ_COPY, TYPE_2716, 0, 1, 2, 0}, RESULT_INVALID_START},
        {"block length 513", ReadFrame(ACTION_READ_COPY, TYPE_2716, 0, 513), RESULT_BLOCK_TOO_LARGE},
    };
    for (const auto& check : cases)
        EXPECT_EQ(host().Exchange(check.frame, 1), Answer(check.result)) << check.what;
    // The last block of the largest chip is in range.
    EXPECT_EQ(host().Exchange(ReadFrame(ACTION_READ_COPY, TYPE_27256, 63), 513).front(), RESULT_OK);
}

TEST_F(BurnerSimTest, LengthNoFrameCanHaveAnswers130AndResynchronisesAfterSilence)
{
    BurnerSimConfig config;
    // A short gap keeps the test quick; the sleeps below last twice as long, so that the silence
    // surely exceeds it.
    config.ResyncGap = 100ms;
    Start(config);
    // The lengths are 3, below the shortest frame of 4; 0x0207 or 519, one above a burn frame; and
    // 0xFFFF, followed by bytes that would have the shape of a short frame if they were read from
    // there.
    for (const Bytes& junk :
         {Bytes{0, 3, 1, 2, 3}, Bytes{0x02, 0x07, 9, 9, 9}, Bytes{0xFF, 0xFF, 0, 4, 3, 0}})
    {
        EXPECT_EQ(host().Exchange(junk, 1), Answer(RESULT_INVALID_COMMAND));
        std::this_thread::sleep_for(config.ResyncGap * 2);
        EXPECT_EQ(host().Exchange(ShortFrame(ACTION_BLANKCHECK, TYPE_2716), 1), Answer(RESULT_OK));
    }
    // A frame cut short is dropped after the gap; the next frame is taken whole.
    host().Send({0, 8, ACTION_READ_COPY});
    std::this_thread::sleep_for(config.ResyncGap * 2);
    EXPECT_EQ(host().Exchange(ShortFrame(ACTION_BLANKCHECK, TYPE_2716), 1), Answer(RESULT_OK));
}

TEST_F(BurnerSimTest, BlankCheckLooksAtTheWholeChipInCopy)
{
    std::string copy(8192, '\xFF');
    // One cleared bit in the last byte of a 2764. The type in the frame sets how far the check
    // looks: type 2 covers 8192 bytes and finds it, type 0 covers the first 2048 and does not.
    copy[8191] = 0x7F;
    Start(WithImages("", copy));
    EXPECT_EQ(host().Exchange(ShortFrame(ACTION_BLANKCHECK, TYPE_2764), 1), Answer(RESULT_NOT_BLANK));
    EXPECT_EQ(host().Exchange(ShortFrame(ACTION_BLANKCHECK, TYPE_2716), 1), Answer(RESULT_OK));
}

TEST_F(BurnerSimTest, BurnAnswersInProgressThenTheOutcomeAndWritesTheImageBack)
{
    Start(WithImages("", ""));
    const std::string data = RandomImage(512, 3);
    EXPECT_EQ(host().Exchange(BurnFrame(TYPE_2764, 5, Slice(data, 0, 512)), 2),
              Bytes({RESULT_BURNING, RESULT_OK}));
    const std::string image = m_Folder.Read("copy.bin");
    // The file grows to the end of the burned block and no further: blocks 0 to 5 make 3072 bytes,
    // not the 8192 of the chip. The gap before the block is filled with 0xFF, the erased value.
    ASSERT_EQ(image.size(), 6u * 512);
    EXPECT_EQ(image.substr(5 * 512), data);
    EXPECT_EQ(image.substr(0, 5 * 512), std::string(5 * 512, '\xFF'));
    EXPECT_EQ(host().Exchange(ReadFrame(ACTION_READ_COPY, TYPE_2764, 5), 513),
              Answer(RESULT_OK, Slice(data, 0, 512)));
    EXPECT_EQ(host().Exchange(ShortFrame(ACTION_BLANKCHECK, TYPE_2764), 1), Answer(RESULT_NOT_BLANK));
}

TEST_F(BurnerSimTest, UvEpromBurnOnlyClearsBits)
{
    std::string copy(4096, '\xFF');
    copy[0] = 0x0F;
    Start(WithImages("", copy));
    // Clearing more bits works; a 0 bit that must become 1 fails the block, slow or fast.
    Bytes clears(512, 0xF0);
    // 0x0C has no 1 bit that 0x0F lacks, so the byte can be reached by clearing; the other bytes
    // go from 0xFF to 0xF0.
    clears[0] = 0x0C;
    EXPECT_EQ(host().Exchange(BurnFrame(1, 0, clears, ACTION_BURN_SLOW), 2),
              Bytes({RESULT_BURNING, RESULT_OK}));
    Bytes sets(512, 0xF0);
    // Byte 100 now holds 0xF0, and 0xF1 would need its lowest bit back at 1. Byte 0 holds 0x0C and
    // cannot become 0xF0 either.
    sets[100] = 0xF1;
    EXPECT_EQ(host().Exchange(BurnFrame(1, 0, sets), 2), Bytes({RESULT_BURNING, RESULT_BURN_FAILED}));
    // The file still has the value of the first burn, so the refused bit did not reach it.
    EXPECT_EQ(static_cast<std::uint8_t>(m_Folder.Read("copy.bin")[100]), 0xF0);
}

TEST_F(BurnerSimTest, A2816StoresAnyByteAndIsErased)
{
    BurnerSimConfig config = WithImages("", std::string(2048, '\0'));
    // With the image all zeros, writing 0xA5 has to turn 0 bits into 1, which succeeds here
    // because type 0 is treated as an EEPROM. The same setting makes the erase below acceptable.
    config.Type0IsEeprom = true;
    Start(config);
    EXPECT_EQ(host().Exchange(BurnFrame(TYPE_2716, 3, Bytes(512, 0xA5)), 2),
              Bytes({RESULT_BURNING, RESULT_OK}));
    // An erase answers with a single result, unlike a burn with its two.
    EXPECT_EQ(host().Exchange(ShortFrame(ACTION_ERASE, TYPE_2716), 1), Answer(RESULT_OK));
    EXPECT_EQ(m_Folder.Read("copy.bin"), std::string(2048, '\xFF'));
    EXPECT_EQ(host().Exchange(ShortFrame(ACTION_BLANKCHECK, TYPE_2716), 1), Answer(RESULT_OK));
}

TEST_F(BurnerSimTest, A2716CannotBeErased)
{
    // Type 0 counts as a UV EPROM unless the configuration says otherwise, so the erase is refused
    // and the zeros in the file stay.
    Start(WithImages("", std::string(2048, '\0')));
    EXPECT_EQ(host().Exchange(ShortFrame(ACTION_ERASE, TYPE_2716), 1), Answer(RESULT_INVALID_COMMAND));
    EXPECT_EQ(m_Folder.Read("copy.bin"), std::string(2048, '\0'));
}

TEST_F(BurnerSimTest, ALaterRunFindsTheBurnedChip)
{
    const Bytes data = Slice(RandomImage(512, 9), 0, 512);
    {
        Start(WithImages("", ""));
        EXPECT_EQ(host().Exchange(BurnFrame(TYPE_27128, 2, data), 2), Bytes({RESULT_BURNING, RESULT_OK}));
        // The host goes before the burner, and both are gone before the second one opens the same
        // image. The data can then come from nowhere but the file.
        m_Host.reset();
        m_Sim.reset();
    }
    BurnerSimConfig config;
    config.CopyImage = m_Folder.File("copy.bin");
    Start(config);
    EXPECT_EQ(host().Exchange(ReadFrame(ACTION_READ_COPY, TYPE_27128, 2), 513), Answer(RESULT_OK, data));
}

TEST_F(BurnerSimTest, AMissingImageIsABlankChipAndAnUnreadableOneIsRefused)
{
    Start(WithImages("", ""));
    EXPECT_EQ(host().Exchange(ReadFrame(ACTION_READ_COPY, TYPE_27256, 63), 513),
              Answer(RESULT_OK, Bytes(512, 0xFF)));
    // Reading a chip that has no file does not create one.
    EXPECT_FALSE(m_Folder.Exists("copy.bin"));

    BurnerSimConfig config;
    // The error must name the path, so that the user can tell which image was refused.
    config.MasterImage = m_Folder.Path(); // a folder, not a file
    BurnerSim sim(config);
    std::string error;
    EXPECT_FALSE(sim.Start(error));
    EXPECT_NE(error.find(m_Folder.Path()), std::string::npos) << error;

    // A FIFO would hold the burner in its open until a writer comes: it is refused at once.
    ASSERT_EQ(::mkfifo(m_Folder.File("fifo").c_str(), 0600), 0);
    config.MasterImage = m_Folder.File("fifo");
    BurnerSim fifoSim(config);
    EXPECT_FALSE(fifoSim.Start(error));
    EXPECT_EQ(error, m_Folder.File("fifo") + " is not a regular file, not an EPROM image");
}

// What the image file cannot keep is not burned: the block fails and the chip stays as the file has
// it, so that a later run does not find it blank after a burn that succeeded.
TEST_F(BurnerSimTest, AChipThatCannotBeStoredIsNotChanged)
{
    BurnerSimConfig config;
    // The parent folder does not exist, so the file cannot be created. Start still succeeds, since
    // a missing image is a blank chip; the failure comes with the first change.
    config.CopyImage = m_Folder.File("missing/copy.bin");
    // Without this the erase would be refused as an invalid command and would never get as far as
    // storing the chip.
    config.Type0IsEeprom = true;
    Start(config);
    EXPECT_EQ(host().Exchange(BurnFrame(TYPE_2716, 1, Bytes(512, 0x00)), 2),
              Bytes({RESULT_BURNING, RESULT_BURN_FAILED}));
    EXPECT_EQ(host().Exchange(ReadFrame(ACTION_READ_COPY, TYPE_2716, 1), 513),
              Answer(RESULT_OK, Bytes(512, 0xFF)));
    // The failed store is reported with the burn's error code, and the folder is not created on
    // the way.
    EXPECT_EQ(host().Exchange(ShortFrame(ACTION_ERASE, TYPE_2716), 1), Answer(RESULT_BURN_FAILED));
    EXPECT_FALSE(m_Folder.Exists("missing"));
}

TEST_F(BurnerSimTest, SilentFromBlockAnswersTheBlocksBefore)
{
    BurnerSimConfig config;
    // Blocks 2 and up get no answer. The blank check carries no address and counts as block 0, so
    // it is still answered.
    config.Faults.SilentFromBlock = 2;
    Start(config);
    EXPECT_EQ(host().Exchange(ReadFrame(ACTION_READ_COPY, TYPE_2716, 1), 513).size(), 513u);
    // The unanswered frame leaves nothing on the line: the next bytes are the next frame's answer.
    host().Send(ReadFrame(ACTION_READ_COPY, TYPE_2716, 2));
    host().Send(ReadFrame(ACTION_READ_COPY, TYPE_2716, 3));
    EXPECT_EQ(host().Exchange(ShortFrame(ACTION_BLANKCHECK, TYPE_2764), 1), Answer(RESULT_OK));
}

TEST_F(BurnerSimTest, SilentAnswersNothing)
{
    BurnerSimConfig config;
    // From block 0 on, silence covers the blank check too.
    config.Faults.SilentFromBlock = 0;
    Start(config);
    host().Send(ShortFrame(ACTION_BLANKCHECK, TYPE_2716));
    host().Send(ReadFrame(ACTION_READ_COPY, TYPE_2716, 3));
    // Nothing arrives, so this waits the full 300 ms; a longer wait would slow each run.
    EXPECT_TRUE(host().Receive(1, 300ms).empty());
}

TEST_F(BurnerSimTest, CutSendsOnlyTheFirstBytesOfABlock)
{
    const std::string master = RandomImage(2048, 0);
    BurnerSimConfig config = WithImages(master, "");
    // The count is of data bytes after the result: block 1 gives 301 bytes in all, and with 0
    // block 2 gives its result byte alone.
    config.Faults.CutAfter[1] = 300;
    config.Faults.CutAfter[2] = 0;
    Start(config);
    host().Send(ReadFrame(ACTION_READ_MASTER, TYPE_2716, 1));
    host().Send(ReadFrame(ACTION_READ_MASTER, TYPE_2716, 2));
    host().Send(ReadFrame(ACTION_READ_MASTER, TYPE_2716, 3));
    // The three answers are read as one stream of 301 + 1 + 513 = 815 bytes. Padding after a cut,
    // or a cut that affected block 3, would shift or change what follows.
    Bytes expected = Answer(RESULT_OK, Slice(master, 512, 300));
    expected.push_back(RESULT_OK);
    const Bytes last = Answer(RESULT_OK, Slice(master, 3 * 512, 512));
    expected.insert(expected.end(), last.begin(), last.end());
    EXPECT_EQ(host().Receive(expected.size()), expected);
}

// A chip that reads back other bytes than it holds: the first bytes of the block's reads come
// inverted, the chip itself and the other blocks stay as they are.
TEST_F(BurnerSimTest, AlterInvertsTheFirstDataBytesOfABlocksRead)
{
    const std::string master = RandomImage(2048, 9);
    BurnerSimConfig config = WithImages(master, "");
    config.Faults.Alter[1] = 3;
    Start(config);
    Bytes expected = Answer(RESULT_OK, Slice(master, 512, 512));
    // Starts at 1 because byte 0 is the result, which is not altered.
    for (std::size_t index = 1; index <= 3; ++index)
        expected[index] = static_cast<std::uint8_t>(~expected[index]);
    EXPECT_EQ(host().Exchange(ReadFrame(ACTION_READ_MASTER, TYPE_2716, 1), 513), expected);
    // The second read must be the same as the first: if the inversion changed the chip itself, it
    // would turn the bytes back here.
    EXPECT_EQ(host().Exchange(ReadFrame(ACTION_READ_MASTER, TYPE_2716, 1), 513), expected);
    EXPECT_EQ(host().Exchange(ReadFrame(ACTION_READ_MASTER, TYPE_2716, 2), 513),
              Answer(RESULT_OK, Slice(master, 1024, 512)));
}

TEST_F(BurnerSimTest, ResultReplacesTheFirstResultOfABlock)
{
    BurnerSimConfig config = WithImages(RandomImage(2048, 0), "");
    // Block 1 gets a result below 128 and its data still follows. Block 0 gets an error in place
    // of RESULT_BURNING, so the burn stops after one byte and no image file appears.
    config.Faults.Result[1] = 2;
    config.Faults.Result[0] = RESULT_EPROM_NOT_EMPTY;
    Start(config);
    // Below 128 the frame is still carried out; from 128 on it is not.
    EXPECT_EQ(host().Exchange(ReadFrame(ACTION_READ_MASTER, TYPE_2716, 1), 513),
              Answer(2, Slice(RandomImage(2048, 0), 512, 512)));
    EXPECT_EQ(host().Exchange(BurnFrame(TYPE_2716, 0, Bytes(512, 0)), 1), Answer(RESULT_EPROM_NOT_EMPTY));
    EXPECT_FALSE(m_Folder.Exists("copy.bin"));
}

TEST_F(BurnerSimTest, GarbageComesBeforeTheAnswer)
{
    BurnerSimConfig config;
    // The blank check has no address and takes the faults of block 0. Five bytes alternate between
    // 0xA5 and 0x5A, and the sixth is the real result, 0.
    config.Faults.Garbage[0] = 5;
    Start(config);
    EXPECT_EQ(host().Exchange(ShortFrame(ACTION_BLANKCHECK, TYPE_2716), 6),
              Bytes({0xA5, 0x5A, 0xA5, 0x5A, 0xA5, 0}));
}

TEST_F(BurnerSimTest, DelayComesBeforeEachAnswer)
{
    BurnerSimConfig config;
    config.Faults.Delay = 150ms;
    Start(config);
    // Taken before the frame is sent, so both bounds count from the same moment: 150 ms for the
    // first result and 300 ms for the second. With lower bounds alone, a slow machine cannot fail
    // the test.
    const auto start = Clock::now();
    EXPECT_EQ(host().Exchange(BurnFrame(TYPE_2716, 0, Bytes(512, 0)), 1), Bytes({RESULT_BURNING}));
    EXPECT_GE(Clock::now() - start, config.Faults.Delay);
    EXPECT_EQ(host().Receive(1), Bytes({RESULT_OK}));
    EXPECT_GE(Clock::now() - start, 2 * config.Faults.Delay);
}

TEST_F(BurnerSimTest, HangUpAtBlockDropsTheLine)
{
    BurnerSimConfig config;
    config.Faults.HangUpAtBlock = 1;
    Start(config);
    EXPECT_EQ(host().Exchange(ReadFrame(ACTION_READ_COPY, TYPE_2716, 0), 513).size(), 513u);
    // Only block 1 triggers the hang-up; block 0 was served in full and its answer was read, so no
    // byte is left to hide the closed line.
    host().Send(ReadFrame(ACTION_READ_COPY, TYPE_2716, 1));
    EXPECT_TRUE(host().SeesHangUp());
}

TEST_F(BurnerSimTest, AnswerLeftUnreadIsDroppedWhenTheHostCloses)
{
    BurnerSimConfig config;
    // Long enough for the host to close its end before the answer is due.
    config.Faults.Delay = 200ms;
    Start(config);
    host().Send(ShortFrame(ACTION_BLANKCHECK, TYPE_2716));
    m_Host->Close();
    // The host is gone when the answer is due; a new session finds a quiet line.
    std::this_thread::sleep_for(config.Faults.Delay * 2);
    m_Host = std::make_unique<Host>(m_Sim->PortName());
    // An erase of a UV EPROM is chosen because its error differs from the blank check's RESULT_OK:
    // an old answer left on the line would be read here and noticed.
    EXPECT_EQ(host().Exchange(ShortFrame(ACTION_ERASE, TYPE_2764), 1), Answer(RESULT_INVALID_COMMAND));
}

TEST_F(BurnerSimTest, PacingKeepsToTheLineRate)
{
    BurnerSimConfig config;
    config.Line.BitRate = 19200;
    config.Line.Pace = true;
    Start(config);
    // 8 frame bytes in and 513 answer bytes out at 10 bits each.
    const auto lineTime = std::chrono::microseconds((8 + 513) * 10 * 1'000'000ll / 19200);
    const auto start = Clock::now();
    EXPECT_EQ(host().Exchange(ReadFrame(ACTION_READ_COPY, TYPE_2716, 0), 513).size(), 513u);
    EXPECT_GE(Clock::now() - start, lineTime);
}

// Whatever arrives, the burner answers only whole frames it could read, one result each (a
// read's block or a burn's second result after it), and a length no frame can have with 130.
// Frames that are nearly right (any action, type, address and block length, cut anywhere) mixed
// with junk: the bytes a confused host or a noisy line could send.
Bytes ArbitraryBytes(std::mt19937& random)
{
    // A number from 0 to count - 1, so count must not be 0.
    const auto pick = [&](unsigned count) { return static_cast<unsigned>(random() % count); };
    if (pick(3) == 0)
    {
        Bytes junk(pick(600));
        for (std::uint8_t& byte : junk)
            byte = static_cast<std::uint8_t>(random());
        return junk;
    }
    // Three of the four choices are lengths a real frame has; the last is any length up to 599 and
    // is mostly wrong.
    const unsigned lengths[] = {FRAME_LENGTH_SHORT, FRAME_LENGTH_READ, FRAME_LENGTH_BURN, pick(600)};
    const unsigned length = lengths[pick(4)];
    // Fields are mostly valid, with one value too many for action and type (6) and a wrong low
    // address byte or an odd block length about once in eight. Braced values are evaluated from
    // left to right, so a given seed yields the same frames.
    Bytes frame{static_cast<std::uint8_t>(length >> 8),
                static_cast<std::uint8_t>(length & 0xFF),
                static_cast<std::uint8_t>(pick(7)),
                static_cast<std::uint8_t>(pick(7)),
                static_cast<std::uint8_t>(pick(70)),
                static_cast<std::uint8_t>(pick(8) == 0),
                static_cast<std::uint8_t>(pick(8) == 0 ? pick(4) : 2),
                static_cast<std::uint8_t>(pick(8) == 0)};
    // Cuts the eight bytes down for a short frame or extends them for a burn. At least the two
    // length bytes stay, even for a length of 0 or 1.
    frame.resize(std::max<std::size_t>(length, 2));
    for (std::size_t i = 8; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(random());
    // About one frame in eight is cut at a random point, possibly to nothing, so that the next
    // chunk is taken as its continuation unless a gap comes between.
    frame.resize(pick(8) == 0 ? pick(static_cast<unsigned>(frame.size()) + 1) : frame.size());
    return frame;
}

// Whatever arrives, the burner answers only whole frames it could read, one result each (a
// read's block or a burn's second result after it), and a length no frame can have with 130.
TEST(BurnerSimFrames, ArbitraryBytesGiveOnlyWellFormedAnswers)
{
    // A fixed seed makes a failure repeatable.
    std::mt19937 random(20261222);
    unsigned carriedOut = 0;
    for (int run = 0; run < 100; ++run)
    {
        BurnerSimConfig config;
        // Odd runs treat type 0 as an EEPROM, so that both sets of burn and erase rules get the
        // same kind of input.
        config.Type0IsEeprom = run % 2 == 1;
        Burner burner(config);
        FrameReader reader(config.ResyncGap);
        // Time is passed to the reader as a value, so the gaps are simulated and the test never
        // sleeps.
        FrameReader::Clock::time_point now{};
        std::vector<FrameReader::Event> events;
        for (int chunk = 0; chunk < 50; ++chunk)
        {
            // About one chunk in four comes after a silence longer than the gap, which drops an
            // unfinished frame; the others follow within 1 ms and may complete one.
            now += random() % 4 == 0 ? config.ResyncGap * 2 : 1ms;
            reader.Feed(ArbitraryBytes(random), now, events);
            for (const FrameReader::Event& event : events)
            {
                // A bad-length event also carries its two length bytes, so the length can be
                // worked out before the kind is known.
                const unsigned length = event.Bytes[0] * 256u + event.Bytes[1];
                const Reply reply = burner.Answer(event);
                ASSERT_FALSE(reply.Steps.empty());
                const Bytes& first = reply.Steps.front().Bytes;
                ASSERT_FALSE(first.empty());
                if (event.Kind == FrameReader::Event::BadLength)
                {
                    EXPECT_TRUE(length < FRAME_LENGTH_SHORT || length > FRAME_LENGTH_MAX) << length;
                    EXPECT_EQ(first, Bytes{RESULT_INVALID_COMMAND});
                    continue;
                }
                EXPECT_EQ(event.Bytes.size(), length);
                EXPECT_LE(first.size(), 1 + BLOCK_SIZE);
                EXPECT_LE(reply.Steps.size(), 2u);
                if (IsErrorResult(first.front()))
                {
                    // An error stands alone: no data may follow it in the same step.
                    EXPECT_EQ(first.size(), 1u);
                }
                else
                {
                    ++carriedOut;
                }
            }
            events.clear();
        }
    }
    // The mix reaches the actions, not only the checks.
    EXPECT_GT(carriedOut, 50u);
}

TEST(BurnerSimLine, CharacterTimeCountsStartDataParityAndStopBits)
{
    // Stop bits are counted in halves, so 1.5 fits in an integer. The sums are 1+8+0+1 = 10,
    // 1+7+1+2 = 11 and 1+5+1+1.5 = 8.5 bits, the last written as 17 / 2. Division drops the
    // fraction: 10 bits at 9600 take 1041666 ns.
    const struct
    {
        unsigned rate, bits;
        LineParity parity;
        unsigned stopHalfBits;
        long long nanoseconds;
    } cases[] = {
        {9600, 8, LineParity::None, 2, 10 * 1'000'000'000ll / 9600},
        {9600, 7, LineParity::Even, 4, 11 * 1'000'000'000ll / 9600},
        {1200, 5, LineParity::Mark, 3, 17 * 1'000'000'000ll / 2 / 1200},
    };
    for (const auto& c : cases)
    {
        LineSettings line;
        line.BitRate = c.rate;
        line.ByteSize = c.bits;
        line.Parity = c.parity;
        line.StopHalfBits = c.stopHalfBits;
        EXPECT_EQ(CharacterTime(line).count(), c.nanoseconds) << c.rate << " " << c.bits;
    }
}

TEST(BurnerSimCommandLine, ReadsOptionsAndRefusesWrongOnes)
{
    // The value may follow an equals sign or come as the next argument, as with the bits here. A
    // repeated break option adds to a set and does not replace the earlier block.
    const std::vector<std::string_view> good{
        "--baud=19200",    "--bits",       "7",           "--parity=mark",
        "--stop=1.5",      "--pace",       "--cut=3:300", "--result=2:134",
        "--silent-from=4", "--delay=250",  "--hangup=1",  "--garbage=0:16",
        "--type0=2816",    "--alter=1:20", "--break=2",   "--break=5"};
    const CommandLine line = ParseCommandLine(good);
    ASSERT_EQ(line.Kind, CommandLine::Run) << line.Message;
    EXPECT_EQ(line.Config.Line.BitRate, 19200u);
    EXPECT_EQ(line.Config.Line.ByteSize, 7u);
    EXPECT_EQ(line.Config.Line.Parity, LineParity::Mark);
    EXPECT_EQ(line.Config.Line.StopHalfBits, 3u);
    EXPECT_TRUE(line.Config.Line.Pace);
    EXPECT_EQ(line.Config.Faults.CutAfter.at(3), 300u);
    EXPECT_EQ(line.Config.Faults.Result.at(2), 134u);
    EXPECT_EQ(line.Config.Faults.SilentFromBlock, 4u);
    EXPECT_EQ(line.Config.Faults.Delay, 250ms);
    EXPECT_EQ(line.Config.Faults.HangUpAtBlock, 1u);
    EXPECT_EQ(line.Config.Faults.Garbage.at(0), 16u);
    EXPECT_TRUE(line.Config.Type0IsEeprom);
    EXPECT_EQ(line.Config.Faults.Alter.at(1), 20u);
    EXPECT_EQ(line.Config.Faults.BreakBefore, (std::set<unsigned>{2, 5}));

    // Each is tried alone, so that one error cannot hide another. Several sit just past a limit: a
    // cut must be below 512 data bytes, a result must fit in a byte, and an alteration covers 1 to
    // 512 bytes.
    for (std::string_view bad :
         {"--baud=12345", "--bits=9", "--cut=3", "--cut=3:512", "--result=1:256", "--stop=3", "--silent=1",
          "--delay", "--frobnicate", "--fast-byte-us=7801", "--alter=1:0", "--alter=1:513", "--break=256"})
    {
        const std::vector<std::string_view> arguments{bad};
        EXPECT_EQ(ParseCommandLine(arguments).Kind, CommandLine::Error) << bad;
    }
}

// The program itself: its first line names the port, and it ends on SIGTERM.
class Program
{
public:
    explicit Program(std::vector<std::string> arguments)
    {
        int pipeFds[2];
        // Close-on-exec keeps both pipe ends out of the program; the copy made on its standard
        // output does not carry the flag and stays open.
        EXPECT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        arguments.insert(arguments.begin(), BURNER_SIM_PROGRAM);
        // Built after the insert, which moves the strings and would leave earlier pointers
        // dangling. The strings live in the by-value parameter until the spawn has returned.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&m_Pid, BURNER_SIM_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        // The parent's write end was closed just before. If it stayed open, reading would never
        // reach the end of the output after the program has finished.
        m_Output = ::fdopen(pipeFds[0], "r");
    }
    ~Program()
    {
        if (m_Pid > 0)
            Stop();
        std::fclose(m_Output);
    }

    // Keeps the newline, so a blank line is still not empty. An empty string therefore means the
    // end of the output, which ReadAll uses to stop.
    std::string ReadLine()
    {
        char line[4096] = {};
        return std::fgets(line, sizeof line, m_Output) ? std::string(line) : std::string();
    }

    std::string ReadAll()
    {
        std::string text;
        for (std::string line = ReadLine(); !line.empty(); line = ReadLine())
            text += line;
        return text;
    }

    // Sends SIGTERM unless the program has ended; its exit status.
    int Stop(bool terminate = true)
    {
        if (terminate)
            ::kill(m_Pid, SIGTERM);
        int status = 0;
        ::waitpid(m_Pid, &status, 0);
        // Keeps the destructor from stopping it again: the process number may have been reused,
        // and kill with -1 would signal every process the user may reach.
        m_Pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_Pid = -1;
    std::FILE* m_Output = nullptr;
};

TEST(BurnerSimProgram, PrintsThePortFirstAndServesUntilTerminated)
{
    Program program({"--baud=115200"});
    std::string port = program.ReadLine();
    ASSERT_FALSE(port.empty());
    // Drops the newline, which is not part of the path.
    port.pop_back();
    EXPECT_EQ(port.rfind("/dev/pts/", 0), 0u) << port;
    {
        // In its own block, so that the host's end is closed before the program is told to stop.
        Host host(port);
        EXPECT_EQ(host.Exchange(ShortFrame(ACTION_BLANKCHECK, TYPE_2716), 1), Answer(RESULT_OK));
    }
    EXPECT_EQ(program.Stop(), 0);
}

TEST(BurnerSimProgram, HelpDocumentsEveryOption)
{
    Program program({"--help"});
    // Read to the end before waiting: a program whose output filled the pipe would block and never
    // exit.
    const std::string help = program.ReadAll();
    EXPECT_EQ(program.Stop(false), 0);
    for (const char* option :
         {"--device=",     "--baud=",        "--bits=", "--parity=", "--stop=",         "--pace",
          "--resync-gap=", "--master=",      "--copy=", "--type0=",  "--fast-byte-us=", "--slow-byte-us=",
          "--silent ",     "--silent-from=", "--cut=",  "--result=", "--delay=",        "--hangup=",
          "--garbage=",    "--verbose",      "--help",  "--version", "--alter=",        "--break="})
        EXPECT_NE(help.find(std::string("\n  ") + option), std::string::npos) << option;
}

TEST(BurnerSimProgram, AChipImageThatIsNoRegularFileEndsItAtOnce)
{
    const TempDir folder("burner-sim-test");
    ASSERT_EQ(::mkfifo(folder.File("master.bin").c_str(), 0600), 0);
    Program program({"--master=" + folder.File("master.bin")});
    // No port is printed when the image is refused, so a script reading the first line gets
    // nothing to open.
    EXPECT_EQ(program.ReadAll(), "");
    EXPECT_EQ(program.Stop(false), 1);
}

TEST(BurnerSimProgram, AWrongOptionEndsWithStatus2)
{
    Program program({"--cut=1"});
    // Status 2 sets a wrong command line apart from a start that failed, which gives 1.
    EXPECT_EQ(program.Stop(false), 2);
}
} // namespace
