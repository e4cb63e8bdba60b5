// Only the kernel's termios2 declarations here: they clash with the C library's <termios.h>.
#include "platform/posix/serial/BitRate.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

DWORD ReadBitRate(int descriptor)
{
    termios2 settings{};
    if (ioctl(descriptor, TCGETS2, &settings) != 0)
        return 0;
    return settings.c_ospeed;
}

// The current settings are read first and only the speed fields are altered.
bool SetCustomBitRate(int descriptor, DWORD bitRate)
{
    termios2 settings{};
    if (ioctl(descriptor, TCGETS2, &settings) != 0)
        return false;
    // The speed codes of both directions are cleared before BOTHER goes in, as leftover bits would
    // mix with it. BOTHER makes the kernel take the rates from c_ospeed and c_ispeed.
    settings.c_cflag = (settings.c_cflag & ~(CBAUD | (CBAUD << IBSHIFT))) | BOTHER | (BOTHER << IBSHIFT);
    settings.c_ospeed = bitRate;
    settings.c_ispeed = bitRate;
    return ioctl(descriptor, TCSETS2, &settings) == 0;
}
