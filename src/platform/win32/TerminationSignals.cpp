// Ctrl-C, Ctrl-Break and closing the console on Windows: console control events, which Windows
// delivers on a thread of its own. The handler only counts the event up, as the POSIX signal handler
// only writes to its pipe, so that onSignal runs on the watch's thread in both builds.

#include "platform/TerminationSignals.h"

#include <atomic>
#include <thread>
#include <windows.h>

namespace
{
constexpr LONG MAX_PENDING_SIGNALS = 1024;

std::atomic<HANDLE> signalled{nullptr};
std::atomic<bool> endsProgram{false};

BOOL WINAPI OnControlEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    // Where only the first is reported, the next one finds the default handler, which ends the
    // program at once.
    if (endsProgram.load())
        SetConsoleCtrlHandler(OnControlEvent, FALSE);
    ReleaseSemaphore(signalled.load(), 1, nullptr);
    return TRUE;
}
} // namespace

// The semaphore the handler counts up and the thread that reports each count.
class TerminationSignals::Watch
{
public:
    Watch(std::function<void()> onSignal, Repeat repeat) : m_OnSignal(std::move(onSignal))
    {
        m_Signalled = CreateSemaphoreA(nullptr, 0, MAX_PENDING_SIGNALS, nullptr);
        m_Finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (m_Signalled == nullptr || m_Finished == nullptr)
            return;
        signalled.store(m_Signalled);
        endsProgram.store(repeat == Repeat::EndsProgram);
        m_Reader = std::thread([this] { Run(); });
        SetConsoleCtrlHandler(OnControlEvent, TRUE);
    }

    ~Watch()
    {
        if (m_Reader.joinable())
        {
            SetConsoleCtrlHandler(OnControlEvent, FALSE);
            SetEvent(m_Finished);
            m_Reader.join();
            signalled.store(nullptr);
        }
        for (HANDLE event : {m_Signalled, m_Finished})
            if (event != nullptr)
                CloseHandle(event);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    void Run()
    {
        const HANDLE events[] = {m_Signalled, m_Finished};
        while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0)
            m_OnSignal();
    }

    const std::function<void()> m_OnSignal;
    HANDLE m_Signalled = nullptr;
    HANDLE m_Finished = nullptr;
    std::thread m_Reader;
};

TerminationSignals::TerminationSignals(std::function<void()> onSignal, Repeat repeat)
    : m_Watch(std::make_unique<Watch>(std::move(onSignal), repeat))
{
}

TerminationSignals::~TerminationSignals() = default;
