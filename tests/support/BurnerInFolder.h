#pragma once
// The burner emulator on a pseudo-terminal for the life of a test, its two chips kept as image
// files (master.bin, copy.bin) in the test's folder.

#include "burner-sim/BurnerSim.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class BurnerInFolder
{
public:
    explicit BurnerInFolder(const TempDir& folder) : m_Folder(folder) {}

    // Starts the emulator with config's line and faults on the folder's image files. It reads them
    // when it starts: a start while it runs replaces it by one that takes the files as they are now.
    testing::AssertionResult Start(BurnerSimConfig config = {});
    // Ends the emulator: its line is closed and the images hold what it burned. Idempotent.
    void Stop();

    std::string MasterImage() const { return m_Folder.File("master.bin"); }
    std::string CopyImage() const { return m_Folder.File("copy.bin"); }
    // What the port opens; valid once started.
    const std::string& PortName() const { return m_Sim->PortName(); }

private:
    const TempDir& m_Folder;
    std::unique_ptr<BurnerSim> m_Sim;
};
