/*
 * Runs the burner emulator on two chip images in a folder and connects it to the dialog. Start
 * settles the folder, makes it and launches the emulator; only after it has succeeded may OfferIn
 * be called, since the handler set there uses m_Sim unchecked. That handler keeps a pointer to
 * this object, which must outlive the dialog's actions.
 */
#include "programs/simulation/SimulatedBurner.h"

#include "app/ConfigManagerDlg.h"
#include "burner-sim/BurnerSim.h"
#include "burner/protocol/EpromTypes.h"

#include "platform/UserFolders.h"

#include <filesystem>
#include <system_error>

namespace
{
constexpr DWORD FOLDER_PATH_SIZE = 4096;

// Empty when the user has no cache folder of their own.
std::filesystem::path DefaultFolder()
{
    char cache[FOLDER_PATH_SIZE] = "";
    if (GetUserFolderA(USER_FOLDER_CACHE, cache, sizeof cache) == 0)
        return {};
    return std::filesystem::path(cache) / "eprom-burner" / "simulated-burner";
}
} // namespace

// Defined here, like the destructor, because the header only declares BurnerSim and unique_ptr
// needs the complete type to delete it.
SimulatedBurner::SimulatedBurner() = default;

SimulatedBurner::~SimulatedBurner()
{
    if (m_Sim)
        m_Sim->Stop();
}

bool SimulatedBurner::Start(const std::string& folder, std::string& error)
{
    const std::filesystem::path images = folder.empty() ? DefaultFolder() : std::filesystem::path(folder);
    if (images.empty())
    {
        error = "there is no home folder to keep the images in; name a folder with --simulate=DIR";
        return false;
    }
    std::error_code code;
    std::filesystem::create_directories(images, code);
    // A folder that already exists leaves code clear, so later runs can use the same one.
    if (code)
    {
        error = "cannot make the folder " + images.string() + ": " + code.message();
        return false;
    }
    BurnerSimConfig config;
    config.MasterImage = (images / "master.bin").string();
    config.CopyImage = (images / "copy.bin").string();
    m_Sim = std::make_unique<BurnerSim>(config);
    return m_Sim->Start(error);
}

void SimulatedBurner::OfferIn(CConfigManagerDlg& dialog)
{
    dialog.OfferPortForThisRun(PortName().c_str());
    dialog.SetActionStartHandler([this](const EpromType& type) { m_Sim->SetType0IsEeprom(type.Erasable); });
}

std::string SimulatedBurner::PortName() const
{
    return m_Sim ? m_Sim->PortName() : std::string();
}
