#pragma once
// The simulated burner of both programs: the burner emulator on a pseudo-terminal, inside the
// program, with the chips of its sockets kept as image files in a folder.

#include <memory>
#include <string>

class BurnerSim;
class CConfigManagerDlg;

class SimulatedBurner
{
public:
    SimulatedBurner();
    ~SimulatedBurner();
    SimulatedBurner(const SimulatedBurner&) = delete;
    SimulatedBurner& operator=(const SimulatedBurner&) = delete;

    // folder empty: the default folder in the user's cache.
    bool Start(const std::string& folder, std::string& error);
    // The device path to open, once started.
    std::string PortName() const;
    // Once started: offers the port in the dialog for this run only (it is gone after it), and
    // gives each of the dialog's actions chips of the action's type in the sockets (for type code
    // 0 a 2816 or a 2716).
    void OfferIn(CConfigManagerDlg& dialog);

private:
    std::unique_ptr<BurnerSim> m_Sim;
};
