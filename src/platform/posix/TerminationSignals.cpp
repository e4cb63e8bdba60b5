#include "platform/TerminationSignals.h"

#include "platform/termios/UniqueDescriptor.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr char SIGNALLED = 's';
constexpr char FINISHED = 'f';
// A hang-up (the terminal closed) asks the program to end as a termination request does.
constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// A signal handler may only write to a descriptor: the pipe's write end, for the one watch there is.
std::atomic<int> signalPipeInput{-1};

void OnSignal(int)
{
    [[maybe_unused]] const ssize_t written = ::write(signalPipeInput.load(), &SIGNALLED, 1);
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

// The self-pipe and the thread that reads it and reports each signal.
class TerminationSignals::Watch
{
public:
    Watch(std::function<void()> onSignal, Repeat repeat) : m_OnSignal(std::move(onSignal))
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        m_Output.Reset(ends[0]);
        m_Input.Reset(ends[1]);
        signalPipeInput.store(m_Input.Get());
        m_Reader = std::thread([this] { Run(); });
        // SA_RESETHAND: the second signal finds the default action again and ends the program.
        Install(OnSignal, repeat == Repeat::EndsProgram ? SA_RESETHAND | SA_RESTART : SA_RESTART);
    }

    ~Watch()
    {
        if (!m_Reader.joinable())
            return;
        Install(SIG_DFL, 0);
        [[maybe_unused]] const ssize_t written = ::write(m_Input.Get(), &FINISHED, 1);
        m_Reader.join();
        signalPipeInput.store(-1);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    void Run()
    {
        char byte = 0;
        while (::read(m_Output.Get(), &byte, 1) == 1 && byte == SIGNALLED)
            m_OnSignal();
    }

    const std::function<void()> m_OnSignal;
    UniqueDescriptor m_Output;
    UniqueDescriptor m_Input;
    std::thread m_Reader;
};

TerminationSignals::TerminationSignals(std::function<void()> onSignal, Repeat repeat)
    : m_Watch(std::make_unique<Watch>(std::move(onSignal), repeat))
{
}

TerminationSignals::~TerminationSignals() = default;
