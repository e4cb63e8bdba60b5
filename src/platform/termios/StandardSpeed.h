#pragma once
// The termios speeds of the standard bit rates, which both the platform's serial device and the
// burner emulator's line set.

#include <cstdint>
#include <termios.h>

// The Bxxx constant for a bit rate, or B0 when there is none.
speed_t StandardSpeed(std::uint32_t bitRate);
