#include "programs/simulation/SimulatedBurner.h"

#include "burner-sim/BurnerSim.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace
{
std::filesystem::path DefaultFolder()
{
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    std::filesystem::path base;
    if (cacheHome != nullptr && cacheHome[0] == '/')
        base = cacheHome;
    else
    {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home != nullptr ? home : ".") / ".cache";
    }
    return base / "eprom-burner" / "simulated-burner";
}
} // namespace

SimulatedBurner::SimulatedBurner() = default;

SimulatedBurner::~SimulatedBurner()
{
    if (m_Sim)
        m_Sim->Stop();
}

bool SimulatedBurner::Start(const std::string& folder, bool eeprom, std::string& error)
{
    const std::filesystem::path images = folder.empty() ? DefaultFolder() : std::filesystem::path(folder);
    std::error_code code;
    std::filesystem::create_directories(images, code);
    if (code)
    {
        error = "cannot make the folder " + images.string() + ": " + code.message();
        return false;
    }
    BurnerSimConfig config;
    config.MasterImage = (images / "master.bin").string();
    config.CopyImage = (images / "copy.bin").string();
    config.Type0IsEeprom = eeprom;
    m_Sim = std::make_unique<BurnerSim>(config);
    return m_Sim->Start(error);
}

std::string SimulatedBurner::PortName() const
{
    return m_Sim ? m_Sim->PortName() : std::string();
}
