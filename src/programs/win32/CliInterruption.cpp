// Ctrl-C, Ctrl-Break and closing the console on Windows: console control events, which Windows
// delivers on a thread of its own. The handler only wakes the watcher, as the POSIX signal handler
// does, so that the action is ended on one thread in both builds.

#include "programs/main_cli_interruption.h"

#include <windows.h>

namespace
{
HANDLE signalled = nullptr;
HANDLE finished = nullptr;

BOOL WINAPI OnControlEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    // The second event finds the default handler again, which ends the program at once.
    SetConsoleCtrlHandler(OnControlEvent, FALSE);
    SetEvent(signalled);
    return TRUE;
}
} // namespace

CliInterruption::CliInterruption(std::function<void()> onSignal) : m_OnSignal(std::move(onSignal))
{
    signalled = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (signalled == nullptr || finished == nullptr)
        return;
    m_Watcher = std::thread([this] { Watch(); });
    SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

CliInterruption::~CliInterruption()
{
    if (m_Watcher.joinable())
    {
        SetConsoleCtrlHandler(OnControlEvent, FALSE);
        SetEvent(finished);
        m_Watcher.join();
    }
    for (HANDLE* event : {&signalled, &finished})
    {
        if (*event != nullptr)
            CloseHandle(*event);
        *event = nullptr;
    }
}

void CliInterruption::Watch()
{
    const HANDLE events[] = {signalled, finished};
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 &&
        !m_Happened.exchange(true, std::memory_order_acq_rel))
        m_OnSignal();
}
