#include "programs/main_cli_interruption.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr char SIGNALLED = 's';
constexpr char FINISHED = 'f';
constexpr int SIGNALS[] = {SIGINT, SIGTERM};

// A signal handler may only write to a descriptor; the watcher thread does the rest.
int signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &SIGNALLED, 1);
}

void Install(void (*handler)(int), int flags)
{
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    for (int signal : SIGNALS)
        sigaction(signal, &action, nullptr);
}
} // namespace

CliInterruption::CliInterruption(std::function<void()> onSignal) : m_OnSignal(std::move(onSignal))
{
    if (::pipe2(signalPipe, O_CLOEXEC) != 0)
        return;
    m_Watcher = std::thread([this] { Watch(); });
    // SA_RESETHAND: the second signal finds the default action again and ends the program.
    Install(OnSignal, SA_RESETHAND | SA_RESTART);
}

CliInterruption::~CliInterruption()
{
    if (!m_Watcher.joinable())
        return;
    Install(SIG_DFL, 0);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &FINISHED, 1);
    m_Watcher.join();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void CliInterruption::Watch()
{
    char byte = 0;
    while (::read(signalPipe[0], &byte, 1) == 1 && byte == SIGNALLED)
    {
        if (!m_Happened.exchange(true, std::memory_order_acq_rel))
            m_OnSignal();
    }
}
