#pragma once

#include "SimConfig.h"

#include <chrono>
#include <string>

bool IsStandardBitRate(unsigned bitRate);

// Puts the tty in raw mode with the settings' bit rate, byte size, parity and stop bits.
bool ApplyLineSettings(int fd, const LineSettings& settings, std::string& error);

// How long one character lasts on the line: 1 start bit, the data bits, the parity bit if any and
// the stop bits, at the bit rate.
std::chrono::nanoseconds CharacterTime(const LineSettings& settings);
