#include "LineTermios.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <termios.h>
#include <utility>

namespace
{
constexpr std::array<std::pair<unsigned, speed_t>, 30> SPEEDS{{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
}};

constexpr std::array<tcflag_t, 4> BYTE_SIZES{CS5, CS6, CS7, CS8};

speed_t SpeedOf(unsigned bitRate)
{
    for (const auto& [rate, speed] : SPEEDS)
    {
        if (rate == bitRate)
        {
            return speed;
        }
    }
    return B0;
}

tcflag_t ParityFlags(LineParity parity)
{
    switch (parity)
    {
    case LineParity::Odd:
        return PARENB | PARODD;
    case LineParity::Even:
        return PARENB;
    case LineParity::Mark:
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
    return SpeedOf(bitRate) != B0;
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
    line.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    line.c_cflag |= CLOCAL | CREAD | BYTE_SIZES[settings.ByteSize - 5] | ParityFlags(settings.Parity);
    if (settings.StopHalfBits > 2)
    {
        line.c_cflag |= CSTOPB; // 1.5 stop bits are taken as 2, as UARTs do for 6 to 8 data bits
    }
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    if (::cfsetspeed(&line, SpeedOf(settings.BitRate)) != 0 || ::tcsetattr(fd, TCSANOW, &line) != 0)
    {
        error = std::string("cannot set the line settings: ") + std::strerror(errno);
        return false;
    }
    return true;
}

std::chrono::nanoseconds CharacterTime(const LineSettings& settings)
{
    const unsigned parityBits = settings.Parity == LineParity::None ? 0 : 1;
    const unsigned long long halfBits = 2ull * (1 + settings.ByteSize + parityBits) + settings.StopHalfBits;
    return std::chrono::nanoseconds(halfBits * 1'000'000'000ull / (2ull * settings.BitRate));
}
