// What --list-ports prints: the ports that the discovery finds in a sysfs tree, named as their
// devices are, with the stable names that /dev/serial/by-id gives them.
#include "platform/posix/registry/InstalledRegistry.h"
#include "port/ComPortDiscovery.h"
#include "programs/PortList.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
TEST(PortListTest, ListsTheDiscoveredPortsWithTheirStableNames)
{
    TempDir sysfs("sysfs");
    for (const char* tty : {"ttyS0", "ttyUSB0", "ttyACM0"})
        ASSERT_TRUE(sysfs.MakeFolder(std::string("class/tty/") + tty + "/device/driver"));
    ASSERT_TRUE(sysfs.Write("class/tty/ttyS0/type", "4\n"));
    // A virtual console has no device driver: it is no serial port.
    ASSERT_TRUE(sysfs.MakeFolder("class/tty/tty1"));

    TempDir dev("dev");
    for (const char* device : {"ttyS0", "ttyUSB0", "ttyACM0", "tty1"})
        ASSERT_TRUE(dev.Write(device, ""));
    ASSERT_TRUE(dev.MakeFolder("serial/by-id"));
    std::filesystem::create_symlink("../../ttyUSB0", dev.File("serial/by-id/usb-FTDI_FT232R_A1-if00-port0"));
    std::filesystem::create_symlink("../../ttyACM0", dev.File("serial/by-id/usb-Arduino_Uno_75-if00"));
    std::filesystem::create_symlink("../../ttyACM0", dev.File("serial/by-id/usb-Arduino_Uno_74-if00"));
    std::filesystem::create_symlink("../../gone", dev.File("serial/by-id/usb-Gone-if00"));
    // Names that would break a line of the list apart are not listed.
    std::filesystem::create_symlink("../../ttyUSB0", dev.File("serial/by-id/usb-Evil\tTab-if00"));
    std::filesystem::create_symlink("../../ttyS0", dev.File("serial/by-id/usb-Line\nEnd-if00"));

    const ScopedRegistry installed(MachineRegistry(sysfs.Path()));
    const CString discovered = EnumerateComPorts(true);
    EXPECT_EQ(PortListLines(discovered.Str(), dev.Path(), dev.File("serial/by-id")),
              (std::vector<std::string>{
                  "ttyACM0\t" + dev.File("serial/by-id/usb-Arduino_Uno_74-if00"),
                  "ttyS0",
                  "ttyUSB0\t" + dev.File("serial/by-id/usb-FTDI_FT232R_A1-if00-port0"),
              }));
}

TEST(PortListTest, WithoutPortsOrStableNamesTheListIsPlain)
{
    TempDir dev("dev");
    EXPECT_TRUE(PortListLines("", dev.Path(), dev.File("serial/by-id")).empty());
    // A port whose device the folder lacks keeps the discovery's name.
    EXPECT_EQ(PortListLines("TTYS4|", dev.Path(), dev.File("serial/by-id")),
              (std::vector<std::string>{"TTYS4"}));
}

TEST(PortListTest, PortNamesAreListedAsTheDiscoveryGivesThem)
{
    EXPECT_TRUE(PortNameLines("").empty());
    EXPECT_EQ(PortNameLines("COM1|COM5|"), (std::vector<std::string>{"COM1", "COM5"}));
}
} // namespace
