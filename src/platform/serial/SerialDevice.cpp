// Placeholder until the termios device lands: no name is a serial device yet.
#include "platform/serial/SerialDevice.h"

#include "platform/Errors.h"

bool IsSerialDeviceName(LPCSTR) { return false; }

HANDLE OpenSerialDevice(LPCSTR, DWORD, DWORD)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}
