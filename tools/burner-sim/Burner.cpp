/*
 * Turns one received frame into the whole Reply to it and keeps the contents of the two sockets
 * between frames. Answer() is the way in: it tests the frame, carries it out if it passes, lays a
 * configured result over the first byte and applies the remaining faults last. Until that last
 * step, the first byte of the first step is the result code, and the code relies on it. Load() has
 * to come first, to bring in the socket images; after it only the Copy socket changes, and a
 * change is either saved or undone before the reply is returned.
 */
#include "Burner.h"

#include "burner/protocol/BurnerFrame.h"
#include "burner/protocol/EpromTypes.h"
#include "burner/protocol/ResultCodes.h"

#include <string_view>

namespace
{
constexpr std::uint8_t GARBAGE[] = {0xA5, 0x5A};

unsigned Word(const std::vector<std::uint8_t>& frame, unsigned high)
{
    return frame[high] * 256u + frame[high + 1];
}

// A frame too short to hold an address counts as block 0, so a fault set for block 0 strikes it
// too.
unsigned BlockOf(const std::vector<std::uint8_t>& frame)
{
    return frame.size() > FRAME_ADDRESS_HIGH ? frame[FRAME_ADDRESS_HIGH] * ADDRESS_UNIT / BLOCK_SIZE : 0;
}

unsigned Offset(const std::vector<std::uint8_t>& frame)
{
    // The low address byte is left out because Check() refuses a frame where it is not 0.
    return frame[FRAME_ADDRESS_HIGH] * ADDRESS_UNIT;
}

Reply ResultOnly(std::uint8_t code)
{
    Reply reply;
    reply.Steps.push_back({{}, {code}});
    return reply;
}

std::string Describe(const FrameReader::Event& event)
{
    const std::vector<std::uint8_t>& frame = event.Bytes;
    std::string text = "frame of " + std::to_string(Word(frame, FRAME_LENGTH_HIGH)) + " bytes";
    if (event.Kind == FrameReader::Event::Frame)
    {
        text += ", action " + std::to_string(frame[FRAME_ACTION]) + ", type " +
                std::to_string(frame[FRAME_TYPE_CODE]);
        if (frame.size() > FRAME_ADDRESS_HIGH)
        {
            text += ", block " + std::to_string(BlockOf(frame));
        }
    }
    return text;
}
} // namespace

Burner::Burner(const BurnerSimConfig& config)
    : m_Faults(config.Faults), m_Type0IsEeprom(config.Type0IsEeprom), m_FastByteTime(config.FastByteTime),
      m_SlowByteTime(config.SlowByteTime), m_Master("Master", config.MasterImage),
      m_Copy("Copy", config.CopyImage)
{
}

bool Burner::Load(std::string& error)
{
    return m_Master.Load(error) && m_Copy.Load(error);
}

Reply Burner::Answer(const FrameReader::Event& event)
{
    const std::vector<std::uint8_t>& frame = event.Bytes;
    const unsigned block = BlockOf(frame);
    Reply reply;
    // Silence holds for this block and all higher ones, a hang-up for one block only. Both return
    // before the frame is carried out, so the chip stays as it was.
    if (m_Faults.SilentFromBlock && block >= *m_Faults.SilentFromBlock)
    {
        reply.Log = Describe(event) + ": not answered";
        return reply;
    }
    if (m_Faults.HangUpAtBlock && block == *m_Faults.HangUpAtBlock)
    {
        reply.HangUp = true;
        reply.Log = Describe(event) + ": hanging up";
        return reply;
    }
    // A frame of bad length is refused without Check(), which reads fields at fixed places.
    const unsigned char check = event.Kind == FrameReader::Event::BadLength
                                    ? static_cast<unsigned char>(RESULT_INVALID_COMMAND)
                                    : Check(frame);
    const auto forced = m_Faults.Result.find(block);
    const bool isForced = forced != m_Faults.Result.end();
    const auto forcedCode = static_cast<std::uint8_t>(isForced ? forced->second : 0);
    // A forced error keeps the frame from being carried out, so the chip stays unchanged; a forced
    // code that is no error replaces the first result of a frame that did run. When a sound frame
    // meets a forced error, the RESULT_OK put in here is overwritten below.
    if (check != RESULT_OK || (isForced && IsErrorResult(forcedCode)))
    {
        reply = ResultOnly(check);
    }
    else
    {
        reply = Execute(frame);
    }
    std::uint8_t& result = reply.Steps.front().Bytes.front();
    if (isForced)
    {
        result = forcedCode;
    }
    // Composed before ApplyFaults(), which may insert garbage in front of the result and so
    // invalidate the reference to it.
    reply.Log = Describe(event) + " -> " + std::to_string(result) + " (" + GetResultText(result) + ")" +
                (reply.Log.empty() ? "" : ", " + reply.Log);
    ApplyFaults(block, reply);
    return reply;
}

unsigned char Burner::Check(const std::vector<std::uint8_t>& frame) const
{
    const unsigned action = frame[FRAME_ACTION];
    // The action is bounded before it picks the table row, whose frame length must then match
    // exactly.
    if (action >= g_BurnerActions.size() || frame.size() != g_BurnerActions[action].FrameLength)
    {
        return RESULT_INVALID_COMMAND;
    }
    if (frame[FRAME_TYPE_CODE] >= EPROM_TYPE_CODE_COUNT)
    {
        return RESULT_INVALID_TYPE;
    }
    // A short frame has no address, so the checks below would read past its end.
    if (frame.size() == FRAME_LENGTH_SHORT)
    {
        return RESULT_OK;
    }
    if (frame[FRAME_ADDRESS_LOW] != 0)
    {
        return RESULT_INVALID_START;
    }
    const unsigned length =
        frame.size() == FRAME_LENGTH_READ ? Word(frame, FRAME_BLOCK_LENGTH_HIGH) : BLOCK_SIZE;
    if (length > BLOCK_SIZE)
    {
        return RESULT_BLOCK_TOO_LARGE;
    }
    // A block may end exactly at the chip's end: with a chip of 2048 bytes, 256 bytes at offset
    // 1792 give 2048 and pass, while offset 2048 gives 2304 and is refused.
    if (Offset(frame) + length > ChipFor(frame[FRAME_TYPE_CODE]).Size)
    {
        return RESULT_ADDRESS_RANGE;
    }
    return RESULT_OK;
}

Reply Burner::Execute(const std::vector<std::uint8_t>& frame)
{
    const EpromType& chip = ChipFor(frame[FRAME_TYPE_CODE]);
    const BurnerAction& action = g_BurnerActions[frame[FRAME_ACTION]];
    switch (action.Code)
    {
    case ACTION_READ_COPY:
    case ACTION_READ_MASTER:
    {
        const ChipSocket& socket = std::string_view(action.Socket) == m_Master.Name() ? m_Master : m_Copy;
        Reply reply = ResultOnly(RESULT_OK);
        const std::vector<std::uint8_t> data =
            socket.Read(Offset(frame), Word(frame, FRAME_BLOCK_LENGTH_HIGH));
        // The data follow the result code in the same step, where ApplyFaults() expects them from
        // index 1 on.
        reply.Steps.front().Bytes.insert(reply.Steps.front().Bytes.end(), data.begin(), data.end());
        reply.Log = socket.Name() + " " + chip.Name + " read";
        return reply;
    }
    case ACTION_BLANKCHECK:
        return ResultOnly(m_Copy.IsBlank(chip.Size) ? RESULT_OK : RESULT_NOT_BLANK);
    case ACTION_ERASE:
        return Erase(chip);
    // An action code without a case above is taken as a burn, so a new action in the table needs
    // its own case.
    default:
        return Burn(frame, chip);
    }
}

Reply Burner::Burn(const std::vector<std::uint8_t>& frame, const EpromType& chip)
{
    const std::span<const std::uint8_t> data(frame.data() + FRAME_DATA, BLOCK_SIZE);
    const ChipSocket before = m_Copy;
    // Cells that took the data stay changed even if others did not, and such a partial burn is
    // saved too; only a failed save brings the old contents back.
    const bool complete = m_Copy.Program(Offset(frame), data, chip.Erasable);
    const auto byteTime = frame[FRAME_ACTION] == ACTION_BURN_FAST ? m_FastByteTime : m_SlowByteTime;
    Reply reply = ResultOnly(RESULT_BURNING);
    const bool stored = SaveCopy(before, reply);
    // The chip has already changed; only the second result is held back. At 100 us a byte and a
    // block of 256 bytes, it would follow 25.6 ms after the first.
    reply.Steps.push_back({byteTime * BLOCK_SIZE, {complete && stored ? RESULT_OK : RESULT_BURN_FAILED}});
    reply.Log = std::string("Copy ") + chip.Name + " burned, second result " +
                std::to_string(reply.Steps.back().Bytes[0]);
    return reply;
}

Reply Burner::Erase(const EpromType& chip)
{
    if (!chip.Erasable)
    {
        return ResultOnly(RESULT_INVALID_COMMAND);
    }
    const ChipSocket before = m_Copy;
    m_Copy.Erase(chip.Size);
    Reply reply = ResultOnly(RESULT_OK);
    if (!SaveCopy(before, reply))
    {
        reply.Steps.front().Bytes.front() = RESULT_BURN_FAILED;
    }
    reply.Log = std::string("Copy ") + chip.Name + " erased";
    return reply;
}

bool Burner::SaveCopy(const ChipSocket& before, Reply& reply)
{
    std::string error;
    if (m_Copy.Save(error))
    {
        return true;
    }
    // A chip that its image file cannot keep was not changed: a later run, which reads the file,
    // must find what this one answers.
    m_Copy = before;
    reply.Warning = error;
    return false;
}

// Altering and cutting count data bytes from index 1, after the result, so they must come before
// garbage shifts everything. Altering 2 bytes inverts indexes 1 and 2, cutting after 10 keeps 11
// bytes, and 3 bytes of garbage put A5 5A A5 in front.
void Burner::ApplyFaults(unsigned block, Reply& reply) const
{
    std::vector<std::uint8_t>& first = reply.Steps.front().Bytes;
    if (const auto alter = m_Faults.Alter.find(block); alter != m_Faults.Alter.end() && first.size() > 1)
    {
        const std::size_t end = std::min<std::size_t>(first.size(), 1 + alter->second);
        for (std::size_t index = 1; index < end; ++index)
        {
            first[index] = static_cast<std::uint8_t>(~first[index]);
        }
    }
    if (const auto cut = m_Faults.CutAfter.find(block); cut != m_Faults.CutAfter.end() && first.size() > 1)
    {
        first.resize(std::min<std::size_t>(first.size(), 1 + cut->second));
    }
    if (const auto garbage = m_Faults.Garbage.find(block); garbage != m_Faults.Garbage.end())
    {
        std::vector<std::uint8_t> junk(garbage->second);
        for (std::size_t i = 0; i < junk.size(); ++i)
        {
            junk[i] = GARBAGE[i % std::size(GARBAGE)];
        }
        first.insert(first.begin(), junk.begin(), junk.end());
    }
    for (Reply::Step& step : reply.Steps)
    {
        // Each step is delayed, so a burn, with its two steps, is held up twice.
        step.Wait += m_Faults.Delay;
    }
    reply.Break = m_Faults.BreakBefore.contains(block);
}

const EpromType& Burner::ChipFor(unsigned char typeCode) const
{
    // Types that share a code are one chip to the burner: the first of the table, or the EEPROM
    // when the sockets are said to hold one.
    const EpromType* first = nullptr;
    for (const EpromType& type : g_EpromTypes)
    {
        if (type.TypeCode != typeCode)
        {
            continue;
        }
        if (m_Type0IsEeprom && type.Erasable)
        {
            return type;
        }
        if (first == nullptr)
        {
            first = &type;
        }
    }
    return *first;
}
