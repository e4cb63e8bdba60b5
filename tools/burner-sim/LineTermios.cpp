/*
 * Translates LineSettings into termios flags for a tty and computes how long a character takes,
 * which paced transfer builds on.
 */
#include "LineTermios.h"

#include "platform/termios/StandardSpeed.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <termios.h>
#include <utility>

namespace
{
// Indexed by ByteSize - 5, so ByteSize must be 5 to 8, as the --bits option ensures.
constexpr std::array<tcflag_t, 4> BYTE_SIZES{CS5, CS6, CS7, CS8};

tcflag_t ParityFlags(LineParity parity)
{
    switch (parity)
    {
    case LineParity::Odd:
        return PARENB | PARODD;
    case LineParity::Even:
        return PARENB;
    case LineParity::Mark:
        // CMSPAR makes the parity bit constant; PARODD then selects 1 (mark) rather than 0
        // (space).
        return PARENB | CMSPAR | PARODD;
    case LineParity::Space:
        return PARENB | CMSPAR;
    case LineParity::None:
        break;
    }
    return 0;
}
} // namespace

bool IsStandardBitRate(unsigned bitRate)
{
    return StandardSpeed(bitRate) != B0;
}

bool ApplyLineSettings(int fd, const LineSettings& settings, std::string& error)
{
    termios line{};
    if (::tcgetattr(fd, &line) != 0)
    {
        error = std::string("cannot read the line settings: ") + std::strerror(errno);
        return false;
    }
    ::cfmakeraw(&line);
    // A device keeps flags from earlier use, so every field set below is cleared first.
    line.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    line.c_cflag |= CLOCAL | CREAD | BYTE_SIZES[settings.ByteSize - 5] | ParityFlags(settings.Parity);
    if (settings.StopHalfBits > 2)
    {
        line.c_cflag |= CSTOPB; // 1.5 stop bits are taken as 2, as UARTs do for 6 to 8 data bits
    }
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    if (::cfsetspeed(&line, StandardSpeed(settings.BitRate)) != 0 || ::tcsetattr(fd, TCSANOW, &line) != 0)
    {
        error = std::string("cannot set the line settings: ") + std::strerror(errno);
        return false;
    }
    return true;
}

std::chrono::nanoseconds CharacterTime(const LineSettings& settings)
{
    const unsigned parityBits = settings.Parity == LineParity::None ? 0 : 1;
    // Counting half bits keeps 1.5 stop bits whole. With 8 data bits, no parity and one stop bit
    // this is 2 * 9 + 2 = 20, at 9600 lasting 20e9 / 19200 = 1,041,666 ns.
    const unsigned long long halfBits = 2ull * (1 + settings.ByteSize + parityBits) + settings.StopHalfBits;
    return std::chrono::nanoseconds(halfBits * 1'000'000'000ull / (2ull * settings.BitRate));
}
