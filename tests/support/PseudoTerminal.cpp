#include "support/PseudoTerminal.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    m_Master.Reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!m_Master.IsValid() || grantpt(m_Master.Get()) != 0 || unlockpt(m_Master.Get()) != 0)
        throw std::runtime_error("no pseudo-terminal available");
    char name[128];
    if (ptsname_r(m_Master.Get(), name, sizeof name) != 0)
        throw std::runtime_error("pseudo-terminal without a slave name");
    m_SlavePath = name;
    fcntl(m_Master.Get(), F_SETFL, fcntl(m_Master.Get(), F_GETFL) | O_NONBLOCK);
}

std::string PseudoTerminal::SlaveName() const
{
    const std::string prefix = "/dev/";
    return m_SlavePath.compare(0, prefix.size(), prefix) == 0 ? m_SlavePath.substr(prefix.size())
                                                              : m_SlavePath;
}

bool PseudoTerminal::Send(const std::string& bytes) const
{
    std::size_t sent = 0;
    while (sent < bytes.size())
    {
        const ssize_t n = write(m_Master.Get(), bytes.data() + sent, bytes.size() - sent);
        if (n > 0)
        {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
        {
            pollfd descriptor{m_Master.Get(), POLLOUT, 0};
            if (poll(&descriptor, 1, 5000) > 0)
                continue;
        }
        return false;
    }
    return true;
}

std::string PseudoTerminal::Receive(std::size_t count, int timeoutMs) const
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string received;
    while (received.size() < count)
    {
        received += ReceiveAvailable();
        if (received.size() >= count)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd descriptor{m_Master.Get(), POLLIN, 0};
        if (poll(&descriptor, 1, static_cast<int>(left.count())) <= 0 || (descriptor.revents & POLLIN) == 0)
            break;
    }
    return received;
}

std::string PseudoTerminal::ReceiveAvailable() const
{
    std::string received;
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = read(m_Master.Get(), buffer, sizeof buffer);
        if (n > 0)
            received.append(buffer, static_cast<std::size_t>(n));
        else if (!(n < 0 && errno == EINTR))
            return received;
    }
}

termios PseudoTerminal::SlaveSettings() const
{
    termios settings{};
    tcgetattr(m_Master.Get(), &settings);
    return settings;
}

void PseudoTerminal::HangUp()
{
    m_Master.Reset();
}
