/*
 * Opens the line, moves bytes over it and closes it again. Open picks a pseudo-terminal or a
 * device and must succeed before anything is read or sent. Input is read without blocking, while
 * sending waits for room or for the stop descriptor. With pacing, two clocks, one for each
 * direction, remember when the line is next free, so that consecutive transfers queue up behind
 * each other.
 */
#include "SerialLine.h"

#include "LineTermios.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace
{
// Reads errno, so call it right after the failing call, before another one can overwrite it.
std::string ErrnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}
} // namespace

SerialLine::~SerialLine()
{
    Close();
}

bool SerialLine::Open(const LineSettings& settings, std::string& error)
{
    m_Settings = settings;
    m_CharacterTime = CharacterTime(settings);
    const bool opened = settings.Device.empty() ? OpenPseudoTerminal(error) : OpenDevice(error);
    if (!opened)
    {
        // A failure halfway may leave some descriptors open; they are released here.
        Close();
    }
    return opened;
}

bool SerialLine::OpenPseudoTerminal(std::string& error)
{
    m_Fd.Reset(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!m_Fd.IsValid() || ::grantpt(m_Fd.Get()) != 0 || ::unlockpt(m_Fd.Get()) != 0)
    {
        error = ErrnoText("cannot create a pseudo-terminal");
        return false;
    }
    char name[PATH_MAX];
    if (::ptsname_r(m_Fd.Get(), name, sizeof name) != 0)
    {
        error = ErrnoText("cannot name the pseudo-terminal");
        return false;
    }
    m_Name = name;
    // Opened before the watch is added below, so that our own open is not counted as one by the
    // host.
    m_Slave.Reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!m_Slave.IsValid())
    {
        error = ErrnoText("cannot open " + m_Name);
        return false;
    }
    m_Watch.Reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!m_Watch.IsValid() || ::inotify_add_watch(m_Watch.Get(), name, IN_OPEN | IN_CLOSE) < 0)
    {
        error = ErrnoText("cannot watch " + m_Name);
        return false;
    }
    // The slave carries the line discipline: raw, so that nothing is echoed or translated.
    return ApplyLineSettings(m_Slave.Get(), m_Settings, error);
}

bool SerialLine::OpenDevice(std::string& error)
{
    m_Name = m_Settings.Device;
    m_Fd.Reset(::open(m_Name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!m_Fd.IsValid())
    {
        error = ErrnoText("cannot open " + m_Name);
        return false;
    }
    return ApplyLineSettings(m_Fd.Get(), m_Settings, error);
}

void SerialLine::OnWatchEvents()
{
    alignas(inotify_event) char buffer[4096];
    for (;;)
    {
        // The watch is non-blocking, so the loop drains all queued events and ends when read has
        // nothing more to give.
        const ssize_t got = ::read(m_Watch.Get(), buffer, sizeof buffer);
        if (got <= 0)
        {
            return;
        }
        for (ssize_t at = 0; at < got;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_OPEN)
            {
                ++m_HostOpens;
            }
            if (event->mask & IN_CLOSE)
            {
                // Held at 0 so that a close without a counted open cannot make the count negative
                // and hide a later open.
                m_HostOpens = std::max(0, m_HostOpens - 1);
                if (m_HostOpens == 0)
                {
                    ::ioctl(m_Slave.Get(), TIOCNXCL);
                    ::tcflush(m_Slave.Get(), TCIFLUSH);
                }
            }
            // Events vary in size: each is followed by len bytes of name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

bool SerialLine::HostListening()
{
    if (!m_Watch.IsValid())
    {
        return true;
    }
    // Takes in pending opens and closes first, so that the answer does not rest on an old count.
    OnWatchEvents();
    return m_HostOpens > 0;
}

long SerialLine::Read(std::span<std::uint8_t> buffer)
{
    for (;;)
    {
        const ssize_t got = ::read(m_Fd.Get(), buffer.data(), buffer.size());
        if (got > 0)
        {
            return got;
        }
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        // End of file and errors other than EAGAIN both count as the line being gone.
        return got < 0 && errno == EAGAIN ? 0 : -1;
    }
}

SerialLine::Clock::time_point SerialLine::ArrivalOf(std::size_t count, Clock::time_point now)
{
    if (!m_Settings.Pace)
    {
        return now;
    }
    // At about 1.04 ms per character, 10 bytes read on a free line arrive 10.4 ms after now. Bytes
    // read before that moment are added after it, not beside it.
    m_InputFree = std::max(m_InputFree, now) + m_CharacterTime * count;
    return m_InputFree;
}

WaitResult SerialLine::Send(std::span<const std::uint8_t> bytes, int stopFd)
{
    if (!m_Settings.Pace)
    {
        return WriteNow(bytes, stopFd);
    }
    // A byte is handed over once it would have crossed the line; the wait between is a sleep.
    const Clock::time_point start = std::max(m_OutputFree, Clock::now());
    m_OutputFree = start + m_CharacterTime * bytes.size();
    std::size_t sent = 0;
    while (sent < bytes.size())
    {
        const auto elapsed = Clock::now() - start;
        // Whole characters elapsed since start: after 2.5 ms at 1.04 ms each, 2 bytes are due. If
        // 1 was sent, one more goes out, and the next wait lasts until 3.1 ms. Working from start
        // keeps late wake-ups from adding up.
        const auto due =
            std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(elapsed / m_CharacterTime));
        if (due > sent)
        {
            if (const WaitResult written = WriteNow(bytes.subspan(sent, due - sent), stopFd);
                written != WaitResult::Ready)
            {
                return written;
            }
            sent = due;
            continue;
        }
        // With no descriptor to watch, running into the deadline is the normal outcome and the
        // loop goes on.
        const WaitResult slept = WaitFor(-1, 0, stopFd, start + m_CharacterTime * (sent + 1));
        if (slept == WaitResult::Stopped || slept == WaitResult::Failed)
        {
            return slept;
        }
    }
    return WaitResult::Ready;
}

// Writes everything despite partial writes and a full buffer. There is no deadline: a host that
// stops reading holds this up until it reads again or stopFd becomes ready.
WaitResult SerialLine::WriteNow(std::span<const std::uint8_t> bytes, int stopFd)
{
    while (!bytes.empty())
    {
        const ssize_t written = ::write(m_Fd.Get(), bytes.data(), bytes.size());
        if (written > 0)
        {
            bytes = bytes.subspan(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written < 0 && errno != EAGAIN)
        {
            return WaitResult::Failed;
        }
        // The host does not read: wait until it does.
        if (const WaitResult room = WaitFor(m_Fd.Get(), POLLOUT, stopFd, std::nullopt);
            room != WaitResult::Ready)
        {
            return room;
        }
    }
    return WaitResult::Ready;
}

void SerialLine::HangUp()
{
    // Only a pseudo-terminal has a slave here, so its absence marks a device. The speed must
    // change before Close gives up the descriptor; for a pseudo-terminal, closing the master is
    // itself the hang-up.
    if (!m_Slave.IsValid() && m_Fd.IsValid())
    {
        // A device: dropping the speed to 0 drops DTR, the modem's way of hanging up.
        termios line{};
        if (::tcgetattr(m_Fd.Get(), &line) == 0)
        {
            ::cfsetospeed(&line, B0);
            ::tcsetattr(m_Fd.Get(), TCSANOW, &line);
        }
    }
    Close();
}

void SerialLine::SendBreak()
{
    ::tcsendbreak(m_Fd.Get(), 0);
}

void SerialLine::Close()
{
    m_Watch.Reset();
    m_Slave.Reset();
    m_Fd.Reset();
}
