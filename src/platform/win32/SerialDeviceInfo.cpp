// What stands behind a port name on Windows: the DOS device of that name. Windows tells neither a
// group nor a terminal of the user's own; a port another program holds is refused as access
// denied, which the open's error already says.

#include "platform/Serial.h"

#include <cstdio>
#include <cstring>

namespace
{
// The NAME of "\\.\NAME" or "NAME:".
void DeviceName(LPCSTR portName, char* name, size_t size)
{
    constexpr char DEVICE_PREFIX[] = "\\\\.\\";
    if (std::strncmp(portName, DEVICE_PREFIX, 4) == 0)
        portName += 4;
    std::snprintf(name, size, "%s", portName);
    const size_t length = std::strlen(name);
    if (length > 0 && name[length - 1] == ':')
        name[length - 1] = '\0';
}
} // namespace

BOOL GetSerialDeviceInfo(LPCSTR portName, SERIAL_DEVICE_INFO* info)
{
    if (portName == nullptr || portName[0] == '\0' || info == nullptr)
        return FALSE;
    *info = {};
    char name[sizeof info->Path] = "";
    DeviceName(portName, name, sizeof name);
    std::snprintf(info->Path, sizeof info->Path, "\\\\.\\%s", name);
    char target[MAX_PATH];
    info->Exists = QueryDosDeviceA(name, target, sizeof target) != 0;
    return TRUE;
}
