#include "support/ListedPorts.h"

#include "system/c_System.h"

ListedPorts::ListedPorts(const std::vector<std::string>& names) : m_Saved(g_System.ComPortList)
{
    Set(names);
}

ListedPorts::~ListedPorts()
{
    m_Registry.reset();
    g_System.ComPortList = m_Saved;
}

void ListedPorts::Set(const std::vector<std::string>& names)
{
    RegistryKey machine;
    RegistryKey& map = machine.Key("Hardware\\DeviceMap\\SerialComm");
    for (std::size_t index = 0; index < names.size(); ++index)
        map.SetString("\\Device\\Serial" + std::to_string(index), names[index]);
    m_Registry.reset();
    m_Registry.emplace(machine);
    g_System.EnumComPorts();
}
