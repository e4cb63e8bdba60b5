#pragma once

#include "SimConfig.h"
#include "Wait.h"

#include "platform/termios/UniqueDescriptor.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

// The burner's end of the serial line: the master of a new pseudo-terminal, or a serial device.
// On a pseudo-terminal it keeps the slave open itself, so that the line survives the host's
// closing it between actions, and it watches the host's opens and closes: when the host has
// closed the port, its exclusive-use flag (which would keep a non-root host from opening it
// again) and the answers it left unread are dropped, as a real port forgets them on close.
class SerialLine
{
public:
    using Clock = std::chrono::steady_clock;

    SerialLine() = default;
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;
    ~SerialLine();

    bool Open(const LineSettings& settings, std::string& error);
    const std::string& Name() const { return m_Name; }

    int Fd() const { return m_Fd.Get(); }
    int WatchFd() const { return m_Watch.Get(); }
    void OnWatchEvents();
    // Whether the host has the line open: a pseudo-terminal's answers nobody will read are lost,
    // as on a real line. A device is always taken as listened to.
    bool HostListening();

    // Non-blocking read: bytes read, 0 when none are waiting, -1 when the line is gone.
    long Read(std::span<std::uint8_t> buffer);

    // When a line of the configured speed would have delivered the last of `count` bytes that
    // were read at `now` (now itself without pacing).
    Clock::time_point ArrivalOf(std::size_t count, Clock::time_point now);

    // Sends all bytes, with pacing no faster than the line would carry them.
    WaitResult Send(std::span<const std::uint8_t> bytes, int stopFd);

    // Drops the line: the host sees a hang-up (EIO, POLLHUP) and the line is closed.
    void HangUp();

    // Holds the line at 0 for a quarter of a second; a pseudo-terminal has no such thing.
    void SendBreak();

private:
    bool OpenPseudoTerminal(std::string& error);
    bool OpenDevice(std::string& error);
    WaitResult WriteNow(std::span<const std::uint8_t> bytes, int stopFd);
    void Close();

    LineSettings m_Settings;
    std::chrono::nanoseconds m_CharacterTime{};
    std::string m_Name;
    UniqueDescriptor m_Fd;    // pty master or the device
    UniqueDescriptor m_Slave; // our own hold on the pty slave
    UniqueDescriptor m_Watch; // inotify on the pty slave
    int m_HostOpens = 0;
    Clock::time_point m_InputFree{};
    Clock::time_point m_OutputFree{};
};
