// Ctrl-C, Ctrl-Break, closing the console, logging off and shutting down on Windows: console
// control events, which Windows delivers on a thread of its own. The handler counts the event up,
// as the POSIX signal handler only writes to its pipe, so that onSignal runs on the watch's thread
// in both builds. After the last three Windows ends the process as soon as the handler returns,
// and after a few seconds (five for a closed console) in any case: their handler returns only once
// the watch has ended, when the program has ended what the signal ended (an action stopped, its
// unfinished file removed), or shortly before Windows would end the process anyway.

#include "platform/TerminationSignals.h"

#include <atomic>
#include <thread>
#include <windows.h>

namespace
{
constexpr LONG MAX_PENDING_SIGNALS = 1024;
constexpr DWORD END_GRACE_MS = 4000;

std::atomic<HANDLE> signalled{nullptr};
std::atomic<bool> endsProgram{false};

// Set while no watch runs. Made once and never closed: a handler may still wait on it while the
// watch ends.
HANDLE WatchEnded()
{
    static const HANDLE ended = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    return ended;
}

bool EndsProcessOnReturn(DWORD event)
{
    return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

BOOL WINAPI OnControlEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && !EndsProcessOnReturn(event))
        return FALSE;
    // Where only the first is reported, the next one finds the default handler, which ends the
    // program at once.
    if (endsProgram.load())
        SetConsoleCtrlHandler(OnControlEvent, FALSE);
    ReleaseSemaphore(signalled.load(), 1, nullptr);
    if (EndsProcessOnReturn(event))
        WaitForSingleObject(WatchEnded(), END_GRACE_MS);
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
        ResetEvent(WatchEnded());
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
            SetEvent(WatchEnded());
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
