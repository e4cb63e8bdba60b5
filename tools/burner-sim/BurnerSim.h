#pragma once

#include "Burner.h"
#include "SerialLine.h"
#include "SimConfig.h"

#include "platform/termios/UniqueDescriptor.h"

#include <string>
#include <thread>

// The burner on a serial line. Open() creates the line (a new pseudo-terminal unless a device is
// configured) and reads the socket images; PortName() is then what the host opens. Serve() answers
// frames on the calling thread; Start() and Stop() do the same on a thread of its own:
//
//     BurnerSim sim(config);
//     std::string error;
//     if (!sim.Start(error)) ...;
//     open(sim.PortName().c_str(), ...);   // the host's side
//     sim.Stop();                          // or the destructor
class BurnerSim
{
public:
    explicit BurnerSim(BurnerSimConfig config);
    BurnerSim(const BurnerSim&) = delete;
    BurnerSim& operator=(const BurnerSim&) = delete;
    ~BurnerSim();

    bool Open(std::string& error);
    const std::string& PortName() const { return m_Line.Name(); }

    // Answers frames until stopFd becomes readable or the line is hung up (a fault): true, or
    // until the line fails: false.
    bool Serve(int stopFd);

    // Open() and Serve() on a thread of its own.
    bool Start(std::string& error);
    // Ends the serving thread wherever it waits and joins it; the line is closed. Idempotent.
    void Stop();

private:
    enum class Outcome
    {
        Answered,
        Stopped,
        HungUp,
        Failed
    };
    Outcome Respond(const FrameReader::Event& event, SerialLine::Clock::time_point arrival, int stopFd);
    void Report(const std::string& text) const;

    const BurnerSimConfig m_Config;
    Burner m_Burner;
    SerialLine m_Line;
    UniqueDescriptor m_StopEvent;
    std::thread m_Thread;
};
