// The machine's serial ports, from the registry: the NT family lists them in one key, Windows 95/98/ME
// in the instance keys of its device tree whose port class is a serial port.
#include "port/ComPortDiscovery.h"

#include "platform/Registry.h"
#include "system/c_System.h"

#include <cstring>

namespace
{
constexpr DWORD NAME_SIZE = 261;
constexpr DWORD DATA_SIZE = 256;

// Opens and closes one registry key.
class RegKey
{
public:
    RegKey(HKEY parent, const char* name)
    {
        if (RegOpenKeyExA(parent, name, 0, KEY_READ, &m_Key) != ERROR_SUCCESS)
            m_Key = nullptr;
    }
    ~RegKey()
    {
        if (m_Key != nullptr)
            RegCloseKey(m_Key);
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    bool IsOpen() const { return m_Key != nullptr; }
    HKEY Get() const { return m_Key; }

    // The name of subkey index into name (NAME_SIZE + 1 characters); false past the last one.
    bool SubkeyName(DWORD index, char* name) const
    {
        name[NAME_SIZE] = '\0';
        return RegEnumKeyA(m_Key, index, name, NAME_SIZE) == ERROR_SUCCESS;
    }

    // A value of the given type into data (DATA_SIZE + 1 bytes, NUL-terminated); its length in *length.
    bool Value(const char* name, DWORD type, BYTE* data, DWORD* length) const
    {
        DWORD foundType = 0;
        *length = DATA_SIZE;
        std::memset(data, 0, DATA_SIZE + 1);
        return RegQueryValueExA(m_Key, name, nullptr, &foundType, data, length) == ERROR_SUCCESS &&
               foundType == type;
    }

private:
    HKEY m_Key = nullptr;
};

bool IsListed(const CString& list, const char* name)
{
    int start = 0;
    for (int end = list.Find('|'); end >= 0; end = list.Find('|', start))
    {
        if (list.Mid(start, end - start).CompareNoCase(name) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

void AddPort(CString* list, const char* name)
{
    if (!IsListed(*list, name))
        *list += CString(name) + "|";
}

void SearchSerialComm(CString* list)
{
    const RegKey key(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm");
    if (!key.IsOpen())
        return;
    for (DWORD index = 0;; ++index)
    {
        char name[NAME_SIZE + 1] = {};
        BYTE data[DATA_SIZE + 1] = {};
        DWORD nameLength = NAME_SIZE;
        DWORD dataLength = DATA_SIZE;
        DWORD type = 0;
        if (RegEnumValueA(key.Get(), index, name, &nameLength, nullptr, &type, data, &dataLength) !=
            ERROR_SUCCESS)
            break;
        AddPort(list, reinterpret_cast<const char*>(data));
    }
}

// A port class of 1 or 2, stored as one byte, marks a serial port.
bool IsSerialPortClass(const char* driver)
{
    const RegKey classKey(HKEY_LOCAL_MACHINE,
                          CString("System\\CurrentControlSet\\Services\\Class\\") + driver);
    if (!classKey.IsOpen())
        return false;
    BYTE subClass[DATA_SIZE + 1];
    DWORD length = 0;
    return classKey.Value("PortSubClass", REG_BINARY, subClass, &length) && length == 1 &&
           (subClass[0] == 1 || subClass[0] == 2);
}

void InspectInstance(const RegKey& instance, CString* list)
{
    BYTE portName[DATA_SIZE + 1];
    BYTE driver[DATA_SIZE + 1];
    DWORD length = 0;
    if (!instance.Value("PortName", REG_SZ, portName, &length) ||
        !instance.Value("Driver", REG_SZ, driver, &length))
        return;
    if (IsSerialPortClass(reinterpret_cast<const char*>(driver)))
        AddPort(list, reinterpret_cast<const char*>(portName));
}

// Calls visit for every subkey of key that can be opened, in the order of the enumeration.
template <class Visit> void ForEachSubkey(const RegKey& key, Visit visit)
{
    char name[NAME_SIZE + 1];
    for (DWORD index = 0; key.SubkeyName(index, name); ++index)
    {
        const RegKey subkey(key.Get(), name);
        if (subkey.IsOpen())
            visit(subkey);
    }
}

// Enum\bus\device\instance
void SearchDeviceTree(CString* list)
{
    const RegKey enumKey(HKEY_LOCAL_MACHINE, "Enum");
    if (!enumKey.IsOpen())
        return;
    ForEachSubkey(enumKey,
                  [list](const RegKey& bus)
                  {
                      ForEachSubkey(bus,
                                    [list](const RegKey& device) {
                                        ForEachSubkey(device, [list](const RegKey& instance)
                                                      { InspectInstance(instance, list); });
                                    });
                  });
}
} // namespace

CString EnumerateComPorts(bool ntFamily)
{
    CString list;
    if (ntFamily)
        SearchSerialComm(&list);
    else
        SearchDeviceTree(&list);
    // Names stay as the devices are named: Windows port names ignore case, Linux device names
    // do not, and an upper-cased one names no device.
    return list;
}

void c_System::EnumComPorts()
{
    ComPortList = EnumerateComPorts(m_IsNT);
}
