// The simulated burner on Windows: there are no pseudo-terminals to run the emulator on inside the
// program, so it is reached as the real burner is, through a serial port.

#include "programs/simulation/SimulatedBurner.h"

// Never made here; complete only so that the owner of none can be destroyed.
class BurnerSim
{
};

SimulatedBurner::SimulatedBurner() = default;

SimulatedBurner::~SimulatedBurner() = default;

bool SimulatedBurner::Start(const std::string&, std::string& error)
{
    error = "it needs a pseudo-terminal, which Windows does not have; run burner-sim on a serial "
            "port to this one (for example a pair of virtual COM ports) and give --port";
    return false;
}

std::string SimulatedBurner::PortName() const
{
    return {};
}

void SimulatedBurner::OfferIn(CConfigManagerDlg&) {}
