#pragma once
// The machine's serial ports as the port discovery finds them, for the life of a test: the names
// given and nothing else, whenever the list is made (a window makes it again when a device
// arrives, which another suite's pseudo-terminal may be).

#include "framework/CString.h"
#include "platform/posix/registry/InstalledRegistry.h"

#include <optional>
#include <string>
#include <vector>

class ListedPorts
{
public:
    explicit ListedPorts(const std::vector<std::string>& names = {});
    ~ListedPorts();
    ListedPorts(const ListedPorts&) = delete;
    ListedPorts& operator=(const ListedPorts&) = delete;

    // From now on the discovery finds these; the system's list is made again at once.
    void Set(const std::vector<std::string>& names);

private:
    CString m_Saved;
    std::optional<ScopedRegistry> m_Registry;
};
