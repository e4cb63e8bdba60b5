#pragma once
// The simulated burner of both programs: the burner emulator on a pseudo-terminal, inside the
// program, with the chips of its sockets kept as image files in a folder.

#include <memory>
#include <string>

class BurnerSim;

class SimulatedBurner
{
public:
    SimulatedBurner();
    ~SimulatedBurner();
    SimulatedBurner(const SimulatedBurner&) = delete;
    SimulatedBurner& operator=(const SimulatedBurner&) = delete;

    // folder empty: the default folder in the user's cache. A type 0 chip is a 2816 when eeprom.
    bool Start(const std::string& folder, bool eeprom, std::string& error);
    // The device path to open, once started.
    std::string PortName() const;

private:
    std::unique_ptr<BurnerSim> m_Sim;
};
