// The machine's view of the registry: its serial devices, from sysfs.
#include "platform/posix/registry/InstalledRegistry.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace
{
bool Exists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

std::string FirstLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// A tty of a real device: bound to a driver, and for a legacy UART slot (ttyS) with a UART in it
// (serial_core reports the UART type 0 for a slot without one).
bool IsSerialDevice(const std::string& entry)
{
    if (!Exists(entry + "/device/driver"))
        return false;
    return !Exists(entry + "/type") || FirstLine(entry + "/type") != "0";
}

// ttyS2 before ttyS10: names compared by their letters, then by their number.
bool NaturalLess(const std::string& a, const std::string& b)
{
    auto split = [](const std::string& name)
    {
        std::size_t digits = name.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
            --digits;
        const std::string number = name.substr(digits);
        return std::make_pair(name.substr(0, digits), number.empty() ? -1L : std::stol(number));
    };
    return split(a) < split(b);
}

std::vector<std::string> SerialDeviceNames(const std::string& ttyClass)
{
    std::vector<std::string> names;
    DIR* directory = opendir(ttyClass.c_str());
    if (directory == nullptr)
        return names;
    while (const dirent* entry = readdir(directory))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && IsSerialDevice(ttyClass + "/" + name))
            names.push_back(name);
    }
    closedir(directory);
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
}
} // namespace

RegistryKey MachineRegistry(const std::string& sysfsRoot)
{
    RegistryKey machine;
    const auto names = SerialDeviceNames(sysfsRoot + "/class/tty");
    if (names.empty())
        return machine; // as on Windows: no serial device, no SerialComm key
    RegistryKey& serialComm = machine.Key("Hardware\\DeviceMap\\SerialComm");
    for (const auto& name : names)
        serialComm.SetString("\\Device\\" + name, name);
    return machine;
}
