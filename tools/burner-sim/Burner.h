#pragma once

#include "ChipSocket.h"
#include "FrameReader.h"
#include "SimConfig.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct EpromType;

// What the burner sends for one frame: steps of bytes, each after a wait that counts from the end
// of the step before (the first from the frame's arrival).
struct Reply
{
    struct Step
    {
        std::chrono::microseconds Wait{0};
        std::vector<std::uint8_t> Bytes;
    };
    std::vector<Step> Steps;
    bool HangUp = false;
    bool Break = false;  // a break on the line before the first step
    std::string Log;     // what the frame asked and how it was answered
    std::string Warning; // an image that could not be written back
};

// The burner's firmware: checks each frame, carries it out on the socket it names and composes
// the answer, with the configured faults. It does no line I/O, so that it can be driven directly.
class Burner
{
public:
    explicit Burner(const BurnerSimConfig& config);

    bool Load(std::string& error);
    Reply Answer(const FrameReader::Event& event);

private:
    unsigned char Check(const std::vector<std::uint8_t>& frame) const;
    Reply Execute(const std::vector<std::uint8_t>& frame);
    Reply Burn(const std::vector<std::uint8_t>& frame, const EpromType& chip);
    Reply Erase(const EpromType& chip);
    void ApplyFaults(unsigned block, Reply& reply) const;
    const EpromType& ChipFor(unsigned char typeCode) const;
    // Writes the Copy socket's image back; when that fails, the socket is as it was before and
    // the reply carries the warning.
    bool SaveCopy(const ChipSocket& before, Reply& reply);

    const FaultPlan m_Faults;
    const bool m_Type0IsEeprom;
    const std::chrono::microseconds m_FastByteTime;
    const std::chrono::microseconds m_SlowByteTime;
    ChipSocket m_Master;
    ChipSocket m_Copy;
};
