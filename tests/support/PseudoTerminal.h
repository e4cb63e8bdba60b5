#pragma once
// A pseudo-terminal pair for the life of a test: the test holds the master side and plays the
// peer on the line; the code under test opens the slave side as its serial device.

#include "platform/termios/UniqueDescriptor.h"

#include <string>
#include <termios.h>

class PseudoTerminal
{
public:
    // Opens a new pair; throws std::runtime_error when the system has none to give.
    PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The slave's device path, for example /dev/pts/3.
    const std::string& SlavePath() const { return m_SlavePath; }
    // The slave's name below /dev (pts/3), as a port name for "\\.\NAME".
    std::string SlaveName() const;
    int MasterDescriptor() const { return m_Master.Get(); }

    // Sends bytes to the slave side; false when not all of them could be written.
    bool Send(const std::string& bytes) const;
    // Collects what the slave side wrote until count bytes have come or timeoutMs passed without
    // them; returns what came.
    std::string Receive(std::size_t count, int timeoutMs = 5000) const;
    // What the slave side has written so far, without waiting.
    std::string ReceiveAvailable() const;

    // The slave's termios as the other side sees it (a pseudo-terminal reports the speed, CSTOPB
    // and the flow-control flags the slave set; it forces CS8 and no parity).
    termios SlaveSettings() const;

    // Closes the master now: the slave side sees a hang-up. Idempotent; the end of the pair does it too.
    void HangUp();

private:
    UniqueDescriptor m_Master;
    std::string m_SlavePath;
};
