// The read-only registry: the machine's serial devices from sysfs, and an installed tree read
// through the Windows calls.
#include "platform/Win32.h"
#include "platform/posix/registry/InstalledRegistry.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Checks the registry at two levels: the RegistryKey tree that MachineRegistry() builds from a
// sysfs folder, and the Windows calls that read such a tree. The machine tests use an invented
// sysfs and then the real one. The installed tests put a fixed tree in place through a
// ScopedRegistry and open, enumerate and query it, with attention to sizes, error codes and
// handles. This path, where the serial ports are listed, is the key that both groups share.
const char serialComm[] = "Hardware\\DeviceMap\\SerialComm";

// A missing key gives an empty list, so a comparison with the expected ports fails cleanly instead
// of following a null pointer.
std::vector<std::string> DataOf(const RegistryKey* key)
{
    std::vector<std::string> data;
    if (key != nullptr)
    {
        for (const auto& value : key->Values())
            data.push_back(value.Data);
    }
    return data;
}

// A tty is listed if it has a driver and its type, where there is one, is not 0. That drops ttyS1
// for its type and tty1 and ttyACM0 for the missing driver, while ttyUSB0 stays without any type.
// The order goes by number, so ttyS2 comes before ttyS10.
TEST(MachineRegistryTest, ListsTtysBoundToADriverWithTheirUart)
{
    TempDir sysfs("sysfs");
    const struct
    {
        const char* name;
        bool driver;
        const char* uartType; // null: no type attribute
    } ttys[] = {{"ttyS10", true, "4\n"},  {"ttyS1", true, "0\n"},     {"ttyS0", true, "4\n"},
                {"tty1", false, nullptr}, {"ttyUSB0", true, nullptr}, {"ttyACM0", false, nullptr},
                {"ttyS2", true, "16\n"}};
    for (const auto& tty : ttys)
    {
        const std::string entry = std::string("class/tty/") + tty.name;
        // The folder device/driver alone marks a tty as bound; without it only the tty's own
        // folder is made.
        ASSERT_TRUE(sysfs.MakeFolder(entry + (tty.driver ? "/device/driver" : "")));
        if (tty.uartType != nullptr)
        {
            ASSERT_TRUE(sysfs.Write(entry + "/type", tty.uartType));
        }
    }
    const RegistryKey machine = MachineRegistry(sysfs.Path());
    EXPECT_EQ(DataOf(machine.Find(serialComm)),
              (std::vector<std::string>{"ttyS0", "ttyS2", "ttyS10", "ttyUSB0"}));
    EXPECT_EQ(machine.Find(serialComm)->Values()[0].Name, "\\Device\\ttyS0");
    EXPECT_EQ(machine.Find(serialComm)->Values()[0].Type, REG_SZ);

    // With no ttys at all the key itself is missing, rather than present and empty.
    TempDir empty("sysfs-empty");
    EXPECT_EQ(MachineRegistry(empty.Path()).Find(serialComm), nullptr);
}

// Runs on the real machine, so both outcomes are allowed: with serial ports the calls must show
// the same values as the tree, and without them opening the key must fail as not found.
TEST(MachineRegistryTest, TheCallsShowTheMachineWhenNothingIsInstalled)
{
    HKEY key = nullptr;
    const RegistryKey machine = MachineRegistry();
    // Points into machine, which therefore has to live as long as expected is used.
    const RegistryKey* expected = machine.Find(serialComm);
    const LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, serialComm, 0, KEY_READ, &key);
    ASSERT_EQ(opened, expected != nullptr ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    if (expected == nullptr)
        return;
    char name[261];
    BYTE data[256];
    for (DWORD index = 0;; ++index)
    {
        // The call takes the buffer sizes in and gives the used lengths back through the same
        // variables, so they are set anew for each value.
        DWORD nameSize = sizeof name;
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        const LONG result = RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize);
        if (result != ERROR_SUCCESS)
        {
            EXPECT_EQ(result, ERROR_NO_MORE_ITEMS);
            // The enumeration must end right behind the last value, neither early nor late.
            EXPECT_EQ(index, expected->Values().size());
            break;
        }
        EXPECT_EQ(reinterpret_cast<char*>(data), expected->Values()[index].Data);
    }
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

class InstalledRegistryTest : public testing::Test
{
protected:
    // Builds the tree that the tests read. COM1 appears twice under different names, so values
    // must be told apart by name and not by data. The key below Enum\Root holds no values; it is
    // there to give Enum a second subkey.
    static RegistryKey Tree()
    {
        RegistryKey machine;
        machine.Key(serialComm)
            .SetString("\\Device\\Serial0", "COM1")
            .SetString("\\Device\\Serial1", "com3")
            .SetString("\\Device\\VCP0", "COM1");
        RegistryKey& instance = machine.Key("Enum\\BIOS\\*PNP0501\\0D");
        instance.SetString("PortName", "COM1").SetString("Driver", "Ports\\0000");
        machine.Key("Enum\\Root\\Ports\\0000");
        machine.Key("System\\CurrentControlSet\\Services\\Class\\Ports\\0000")
            .SetBinary("PortSubClass", std::string(1, '\x01'))
            .SetDword("Wide", 1);
        return machine;
    }

    // Reports a failure without ending the test, since gtest's fatal checks cannot be used in a
    // function that returns a value. The caller has to close the key.
    HKEY Open(const char* path)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key), ERROR_SUCCESS) << path;
        return key;
    }

    // As a member it is set up before the test body and stays until the fixture is destroyed.
    ScopedRegistry installed{Tree()};
};

TEST_F(InstalledRegistryTest, ValuesAreEnumeratedInOrderWithTheirSizes)
{
    // Written in other letter cases than in Tree(): key paths are compared without regard to case.
    HKEY key = Open("HARDWARE\\devicemap\\serialcomm");
    char name[261];
    BYTE data[256];
    std::vector<std::string> ports;
    DWORD index = 0;
    for (;; ++index)
    {
        DWORD nameSize = sizeof name;
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        const LONG result = RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(result, ERROR_SUCCESS);
        EXPECT_EQ(type, REG_SZ);
        // The returned name length leaves out the NUL, while the data size below includes it.
        EXPECT_EQ(nameSize, std::string(name).size());
        EXPECT_EQ(dataSize, 5u); // the text and its NUL
        ports.push_back(reinterpret_cast<char*>(data));
    }
    // The values come in the order in which they were set, with the repeated COM1 and the small
    // letters of com3 kept.
    EXPECT_EQ(ports, (std::vector<std::string>{"COM1", "com3", "COM1"}));

    // The name has 15 characters and needs 16 with its NUL.
    DWORD nameSize = 5; // "\Device\Serial0" does not fit
    DWORD dataSize = sizeof data;
    EXPECT_EQ(RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, data, &dataSize), ERROR_MORE_DATA);
    nameSize = sizeof name;
    dataSize = 4; // "COM1" without room for its NUL
    EXPECT_EQ(RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, data, &dataSize), ERROR_MORE_DATA);
    // When the data does not fit, the size needed is given back, so a caller can try again with a
    // larger buffer.
    EXPECT_EQ(dataSize, 5u);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A handle is good for one close; after it, closing and enumerating both report an invalid
    // handle.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, data, &dataSize),
              ERROR_INVALID_HANDLE);
}

TEST_F(InstalledRegistryTest, SubkeysAndNamedValues)
{
    HKEY enumKey = Open("Enum");
    char name[261];
    std::vector<std::string> buses;
    // RegEnumKeyA() takes the size by value, so unlike the value calls it needs no reset between
    // turns.
    for (DWORD index = 0; RegEnumKeyA(enumKey, index, name, sizeof name) == ERROR_SUCCESS; ++index)
        buses.push_back(name);
    EXPECT_EQ(buses, (std::vector<std::string>{"BIOS", "Root"}));
    // "BIOS" fills the four characters and leaves no room for the NUL.
    EXPECT_EQ(RegEnumKeyA(enumKey, 0, name, 4), ERROR_MORE_DATA);

    HKEY instance = nullptr;
    // Opened relative to enumKey and not to the machine's root. Here too, and for the value name
    // "driver" below, case does not matter.
    ASSERT_EQ(RegOpenKeyExA(enumKey, "bios\\*pnp0501\\0d", 0, KEY_READ, &instance), ERROR_SUCCESS);
    BYTE data[256];
    DWORD size = sizeof data;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExA(instance, "driver", nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(reinterpret_cast<char*>(data), "Ports\\0000");
    EXPECT_EQ(RegQueryValueExA(instance, "Missing", nullptr, &type, data, &size), ERROR_FILE_NOT_FOUND);

    HKEY portClass = Open("System\\CurrentControlSet\\Services\\Class\\Ports\\0000");
    // The earlier queries have used size for their result, so it is set back to the full buffer.
    size = sizeof data;
    ASSERT_EQ(RegQueryValueExA(portClass, "PortSubClass", nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(data[0], 1);
    // Without a data buffer the query succeeds even with a size of 0 and reports the type and the
    // size needed, 4 bytes for a REG_DWORD.
    size = 0;
    ASSERT_EQ(RegQueryValueExA(portClass, "Wide", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);

    for (HKEY key : {enumKey, instance, portClass})
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(InstalledRegistryTest, MissingKeysWritingAndTheTreeOfAnOpenKey)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Enum\\PCI", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // The key exists, so it is the wish to write that is refused here and not the path.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Enum", 0, KEY_READ | 0x0002 /* KEY_SET_VALUE */, &key),
              ERROR_ACCESS_DENIED);
    // A parent handle that no open call has returned is reported as invalid, although the subkey's
    // name exists.
    EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(0x1234), "Enum", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);

    HKEY opened = Open(serialComm);
    {
        // An empty tree takes the place of the fixture's for this block. New opens see the empty
        // one, while the key opened before goes on reading the tree it came from.
        ScopedRegistry other{RegistryKey()};
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, serialComm, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
        char name[261];
        DWORD nameSize = sizeof name;
        // Index 2 is the third value set in Tree(). The type and data pointers may be null if only
        // the name is wanted.
        EXPECT_EQ(RegEnumValueA(opened, 2, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
                  ERROR_SUCCESS);
        EXPECT_STREQ(name, "\\Device\\VCP0");
    }
    EXPECT_EQ(RegCloseKey(opened), ERROR_SUCCESS);
    // With the inner tree gone the fixture's is in place again, so the same path opens once more.
    EXPECT_EQ(RegCloseKey(Open(serialComm)), ERROR_SUCCESS);
}
} // namespace
