// Feeds arbitrary bytes, cut into chunks with arbitrary silences between them, to the frame
// reader and answers every frame it yields, checking what the reader promises.
#include "Burner.h"
#include "FrameReader.h"
#include "FuzzInput.h"

#include "burner/protocol/BurnerFrame.h"
#include "burner/protocol/ResultCodes.h"

#include <cstdint>

namespace
{
unsigned DeclaredLength(const std::vector<std::uint8_t>& bytes)
{
    return bytes[FRAME_LENGTH_HIGH] * 256u + bytes[FRAME_LENGTH_LOW];
}

void CheckEvent(const FrameReader::Event& event, Burner& burner)
{
    Require(event.Bytes.size() >= 2);
    const unsigned length = DeclaredLength(event.Bytes);
    if (event.Kind == FrameReader::Event::Frame)
    {
        Require(length >= FRAME_LENGTH_SHORT && length <= FRAME_LENGTH_MAX && event.Bytes.size() == length);
    }
    else
    {
        Require(event.Bytes.size() == 2 && (length < FRAME_LENGTH_SHORT || length > FRAME_LENGTH_MAX));
    }
    const Reply reply = burner.Answer(event);
    Require(!reply.Steps.empty() && !reply.Steps.front().Bytes.empty());
    const std::uint8_t result = reply.Steps.front().Bytes.front();
    Require(event.Kind == FrameReader::Event::Frame || result == RESULT_INVALID_COMMAND);
    if (IsErrorResult(result))
    {
        Require(reply.Steps.size() == 1 && reply.Steps.front().Bytes.size() == 1);
    }
    Require(reply.Steps.front().Bytes.size() <= 1 + BLOCK_SIZE);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    BurnerSimConfig config;
    config.Type0IsEeprom = (data[0] & 1) != 0;
    Burner burner(config);
    FrameReader reader(std::chrono::milliseconds(500));
    FrameReader::Clock::time_point now{};
    std::vector<FrameReader::Event> events;

    // Each chunk: a control byte (bit 7: a silence longer than the resync gap before it, bits 0-6:
    // the chunk's length - 1), then the chunk's bytes.
    std::size_t at = 1;
    while (at < size)
    {
        const std::uint8_t control = data[at++];
        const std::size_t length = std::min<std::size_t>((control & 0x7F) + 1u, size - at);
        now += (control & 0x80) ? std::chrono::milliseconds(600) : std::chrono::milliseconds(1);
        reader.Feed(std::span(data + at, length), now, events);
        at += length;
        for (const FrameReader::Event& event : events)
        {
            CheckEvent(event, burner);
        }
        events.clear();
    }
    return 0;
}
