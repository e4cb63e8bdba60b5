#include "platform/posix/serial/LowLatency.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace
{
// The driver's settings with the mode as asked; false when the driver has no such settings or
// does not take them.
bool SetLowLatency(int descriptor, bool on)
{
    serial_struct settings{};
    if (ioctl(descriptor, TIOCGSERIAL, &settings) != 0)
        return false;
    if (((settings.flags & ASYNC_LOW_LATENCY) != 0) == on)
        return false;
    settings.flags = on ? settings.flags | ASYNC_LOW_LATENCY : settings.flags & ~ASYNC_LOW_LATENCY;
    return ioctl(descriptor, TIOCSSERIAL, &settings) == 0;
}
} // namespace

bool EnableLowLatency(int descriptor)
{
    return SetLowLatency(descriptor, true);
}

void DisableLowLatency(int descriptor)
{
    SetLowLatency(descriptor, false);
}
