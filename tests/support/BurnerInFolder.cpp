/*
 * Keeps at most one emulator, run on the folder's image paths whatever paths the caller's config
 * names.
 */
#include "support/BurnerInFolder.h"

testing::AssertionResult BurnerInFolder::Start(BurnerSimConfig config)
{
    // The old emulator is gone before its successor reads the same files.
    m_Sim.reset();
    config.MasterImage = MasterImage();
    config.CopyImage = CopyImage();
    m_Sim = std::make_unique<BurnerSim>(config);
    std::string error;
    if (!m_Sim->Start(error))
        return testing::AssertionFailure() << "the burner emulator does not start: " << error;
    return testing::AssertionSuccess();
}

void BurnerInFolder::Stop()
{
    if (m_Sim)
        m_Sim->Stop();
}
