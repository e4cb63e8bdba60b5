// The serial port list from the registry: the NT family's device map, the 95/98/ME device tree with
// its port classes, and this machine's own devices.
#include "platform/posix/registry/InstalledRegistry.h"
#include "port/ComPortDiscovery.h"
#include "system/c_System.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Ends in a backslash so that a Driver value such as Ports\0000 can be appended to form the full
// class key path.
constexpr const char* CLASS_KEY = "System\\CurrentControlSet\\Services\\Class\\";

std::vector<std::string> Items(const CString& list)
{
    // Each pass cuts the text before the first | and erases it with its separator, so "COM1|com3|"
    // gives COM1 and com3. An empty list gives no items, and text left after the last | fails the
    // calling test.
    std::vector<std::string> items;
    std::string rest = list.Str();
    for (size_t end = rest.find('|'); end != std::string::npos; end = rest.find('|'))
    {
        items.push_back(rest.substr(0, end));
        rest.erase(0, end + 1);
    }
    EXPECT_TRUE(rest.empty()) << "the list ends with |";
    return items;
}

TEST(ComPortDiscoveryTest, NtListsEveryValueOnceInOrder)
{
    // COM1 stands under two value names but is expected once, at its first position, and com3 must
    // keep its lower case.
    RegistryKey machine;
    machine.Key("Hardware\\DeviceMap\\SerialComm")
        .SetString("\\Device\\Serial0", "COM1")
        .SetString("\\Device\\Serial2", "com3")
        .SetString("\\Device\\Modem", "COM1");
    ScopedRegistry installed(machine);
    EXPECT_EQ(std::string(EnumerateComPorts(true)), "COM1|com3|");
}

TEST(ComPortDiscoveryTest, MissingKeysGiveAnEmptyList)
{
    ScopedRegistry installed(RegistryKey{});
    EXPECT_TRUE(EnumerateComPorts(true).IsEmpty());
    EXPECT_TRUE(EnumerateComPorts(false).IsEmpty());
}

// One instance key below Enum\bus\device with its class key.
void AddInstance(RegistryKey& machine, const std::string& path, const std::string& portName,
                 const std::string& driver)
{
    // Driver is relative to CLASS_KEY, which is how an instance is tied to the PortSubClass set
    // separately by the test.
    RegistryKey& instance = machine.Key("Enum\\" + path);
    instance.SetString("PortName", portName);
    instance.SetString("Driver", driver);
}

TEST(ComPortDiscoveryTest, NineXListsInstancesWhosePortClassIsASerialPort)
{
    RegistryKey machine;
    AddInstance(machine, "BIOS\\*PNP0501\\0D", "COM1", "Ports\\0000");
    AddInstance(machine, "BIOS\\*PNP0501\\0E", "com2", "Ports\\0001");
    AddInstance(machine, "BIOS\\*PNP0400\\0F", "LPT1", "Ports\\0002");
    AddInstance(machine, "ISAPNP\\MODEM\\00", "COM4", "Ports\\0003");
    AddInstance(machine, "ISAPNP\\MODEM\\01", "COM5", "Modem\\0000");
    AddInstance(machine, "PCI\\UART\\00", "COM6", "Ports\\0004");
    // Differs from the first COM1 only in case and has a valid class, so it must be dropped as a
    // duplicate.
    AddInstance(machine, "PCI\\UART\\01", "Com1", "Ports\\0000");
    // COM7 has no Driver value, and COM8 on the next line has a good class but a binary PortName;
    // neither may be listed.
    machine.Key("Enum\\PCI\\UART\\02").SetString("PortName", "COM7");
    machine.Key("Enum\\PCI\\UART\\03").SetBinary("PortName", "COM8").SetString("Driver", "Ports\\0000");
    // One-byte subclasses 1 and 2 are expected to pass, while 0 rules out LPT1.
    machine.Key(std::string(CLASS_KEY) + "Ports\\0000").SetBinary("PortSubClass", std::string(1, '\x01'));
    machine.Key(std::string(CLASS_KEY) + "Ports\\0001").SetBinary("PortSubClass", std::string(1, '\x02'));
    machine.Key(std::string(CLASS_KEY) + "Ports\\0002").SetBinary("PortSubClass", std::string(1, '\x00'));
    // The explicit length keeps the zero bytes. Four bytes starting with 1 must not pass, so COM4
    // stays out.
    machine.Key(std::string(CLASS_KEY) + "Ports\\0003")
        .SetBinary("PortSubClass", std::string("\x01\0\0\0", 4));
    // The value is 1 but its type is a DWORD instead of binary, so COM6 stays out. COM5 fails
    // because Modem\0000 has no class key here.
    machine.Key(std::string(CLASS_KEY) + "Ports\\0004").SetDword("PortSubClass", 1);
    ScopedRegistry installed(machine);

    EXPECT_EQ(Items(EnumerateComPorts(false)), (std::vector<std::string>{"COM1", "com2"}));
}

TEST(ComPortDiscoveryTest, NineXKeepsTheOrderOfTheTree)
{
    // All three share one valid class, leaving order as the only variable: neither port names nor
    // bus names may be sorted.
    RegistryKey machine;
    AddInstance(machine, "ROOT\\A\\0", "COM9", "Ports\\0000");
    AddInstance(machine, "ROOT\\A\\1", "COM2", "Ports\\0000");
    AddInstance(machine, "BIOS\\B\\0", "COM5", "Ports\\0000");
    machine.Key(std::string(CLASS_KEY) + "Ports\\0000").SetBinary("PortSubClass", std::string(1, '\x01'));
    ScopedRegistry installed(machine);
    EXPECT_EQ(std::string(EnumerateComPorts(false)), "COM9|COM2|COM5|");
}

// The list names the devices as they are named.
bool IsCharacterDevice(const std::string& name)
{
    return std::filesystem::is_character_file("/dev/" + name);
}

TEST(ComPortDiscoveryTest, SystemListsThisMachinesSerialDevices)
{
    // Runs before a test registry is installed; an empty list passes, since the loop then checks
    // nothing.
    g_System.EnumComPorts();
    for (const std::string& name : Items(g_System.ComPortList))
        EXPECT_TRUE(IsCharacterDevice(name)) << name;

    RegistryKey machine;
    machine.Key("Hardware\\DeviceMap\\SerialComm").SetString("\\Device\\Serial0", "ttyS0");
    ScopedRegistry installed(machine);
    // The exact match shows that a second call replaces the earlier list instead of adding to it.
    g_System.EnumComPorts();
    EXPECT_EQ(std::string(g_System.ComPortList), "ttyS0|");
}
} // namespace
