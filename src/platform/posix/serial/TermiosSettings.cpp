#include "platform/posix/serial/TermiosSettings.h"

namespace
{
tcflag_t ByteSizeFlag(BYTE byteSize)
{
    switch (byteSize)
    {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

BYTE ByteSizeOf(tcflag_t flags)
{
    switch (flags & CSIZE)
    {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

tcflag_t ParityFlags(BYTE parity)
{
    switch (parity)
    {
    case ODDPARITY:
        return PARENB | PARODD;
    case EVENPARITY:
        return PARENB;
    case MARKPARITY:
        return PARENB | CMSPAR | PARODD;
    case SPACEPARITY:
        return PARENB | CMSPAR;
    default:
        return 0;
    }
}

BYTE ParityOf(tcflag_t flags)
{
    if ((flags & PARENB) == 0)
        return NOPARITY;
    if ((flags & CMSPAR) != 0)
        return (flags & PARODD) != 0 ? MARKPARITY : SPACEPARITY;
    return (flags & PARODD) != 0 ? ODDPARITY : EVENPARITY;
}

void SetFlag(tcflag_t& flags, tcflag_t flag, bool on)
{
    flags = on ? (flags | flag) : (flags & ~flag);
}
} // namespace

DWORD CheckState(const DCB& state)
{
    const bool valid = state.BaudRate != 0 && state.ByteSize >= 5 && state.ByteSize <= 8 &&
                       state.Parity <= SPACEPARITY && state.StopBits <= TWOSTOPBITS;
    return valid ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

termios RawTermios(const termios& current)
{
    termios raw = current;
    raw.c_iflag &=
        ~(IGNBRK | BRKINT | IGNPAR | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY | IUCLC | IMAXBEL);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN | NOFLSH | TOSTOP);
    raw.c_cflag |= CREAD | CLOCAL;
    // A break is a line event, which the driver counts, not a 0 byte amid the data, as on Windows.
    raw.c_iflag |= IGNBRK;
    // With VMIN 0 a read without data returns 0 like a hang-up; with 1 it fails with EAGAIN.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

termios TermiosForState(const DCB& state, const termios& current)
{
    termios settings = RawTermios(current);
    const speed_t speed = StandardSpeed(state.BaudRate);
#ifdef CIBAUD
    // An input rate of its own (left by termios2) would outlive the new rate.
    settings.c_cflag &= ~CIBAUD;
#endif
    if (speed != B0)
    {
        cfsetospeed(&settings, speed);
        cfsetispeed(&settings, speed);
    }
    settings.c_cflag = (settings.c_cflag & ~(CSIZE | PARENB | PARODD | CMSPAR)) |
                       ByteSizeFlag(state.ByteSize) | ParityFlags(state.Parity);
    SetFlag(settings.c_cflag, CSTOPB, state.StopBits != ONESTOPBIT);
    SetFlag(settings.c_cflag, CRTSCTS, state.fOutxCtsFlow != 0);
    // Without a parity bit INPCK checks nothing, but it keeps the line discipline reading each
    // byte's flags: USB drivers (cdc-acm, ftdi_sio) put a break into the data as a 0 byte, and
    // only that path drops it for IGNBRK. (A byte with a framing error then reads as 0.)
    SetFlag(settings.c_iflag, INPCK, state.Parity == NOPARITY || state.fParity != 0);
    SetFlag(settings.c_iflag, IXON, state.fOutX != 0);
    SetFlag(settings.c_iflag, IXOFF, state.fInX != 0);
    settings.c_cc[VSTART] = static_cast<cc_t>(state.XonChar);
    settings.c_cc[VSTOP] = static_cast<cc_t>(state.XoffChar);
    return settings;
}

DCB StateFromTermios(const termios& current, DWORD bitRate)
{
    DCB state{};
    state.DCBlength = sizeof(DCB);
    state.BaudRate = bitRate;
    state.fBinary = 1;
    state.fParity = (current.c_iflag & INPCK) != 0 && (current.c_cflag & PARENB) != 0;
    state.fOutxCtsFlow = (current.c_cflag & CRTSCTS) != 0;
    state.fDtrControl = DTR_CONTROL_ENABLE;
    state.fTXContinueOnXoff = 1;
    state.fOutX = (current.c_iflag & IXON) != 0;
    state.fInX = (current.c_iflag & IXOFF) != 0;
    state.fRtsControl = (current.c_cflag & CRTSCTS) != 0 ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    // The Windows driver's defaults for its 4096-byte queue.
    state.XonLim = 2048;
    state.XoffLim = 512;
    state.ByteSize = ByteSizeOf(current.c_cflag);
    state.Parity = ParityOf(current.c_cflag);
    state.StopBits = (current.c_cflag & CSTOPB) != 0 ? TWOSTOPBITS : ONESTOPBIT;
    state.XonChar = static_cast<char>(current.c_cc[VSTART]);
    state.XoffChar = static_cast<char>(current.c_cc[VSTOP]);
    return state;
}
