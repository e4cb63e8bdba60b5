// Ctrl-C, Ctrl-Break, closing the console, logging off and shutting down on Windows: console
// control events, which Windows delivers on a thread of its own, and for a program that has loaded
// user32 (shell32 does), which hears of logging off and shutting down only as WM_ENDSESSION to its
// top-level windows, that message to a hidden window. The handler counts the event up, as the
// POSIX signal handler only writes to its pipe, so that onSignal runs on the watch's thread in
// both builds. After the last three Windows ends the process as soon as the handler returns, and
// after a few seconds (five for a closed console) in any case: their handler returns only once the
// watch has ended, when the program has ended what the signal ended (an action stopped, its
// unfinished file removed), or shortly before Windows would end the process anyway.

#include "platform/TerminationSignals.h"

#include <atomic>
#include <future>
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

// Where Windows ends the process once the caller returns, it waits for the watch's end first.
void Report(bool endsProcess)
{
    ReleaseSemaphore(signalled.load(), 1, nullptr);
    if (endsProcess)
        WaitForSingleObject(WatchEnded(), END_GRACE_MS);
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
    Report(EndsProcessOnReturn(event));
    return TRUE;
}

// The hidden top-level window that hears of the session's end, with its message loop on a thread
// of its own.
class SessionEndWindow
{
public:
    SessionEndWindow()
    {
        std::promise<HWND> created;
        std::future<HWND> window = created.get_future();
        m_Thread = std::thread([&created] { Run(created); });
        m_Window = window.get();
    }

    ~SessionEndWindow()
    {
        if (m_Window != nullptr)
            PostMessageA(m_Window, WM_CLOSE, 0, 0);
        m_Thread.join();
    }
    SessionEndWindow(const SessionEndWindow&) = delete;
    SessionEndWindow& operator=(const SessionEndWindow&) = delete;

private:
    static constexpr const char* CLASS_NAME = "EpromBurnerSessionEnd";

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message)
        {
        case WM_ENDSESSION:
            if (wParam != FALSE)
                Report(true);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
        }
    }

    static void Run(std::promise<HWND>& created)
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = CLASS_NAME;
        // A second watch finds the class registered.
        RegisterClassA(&windowClass);
        const HWND window = CreateWindowExA(0, CLASS_NAME, "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                            windowClass.hInstance, nullptr);
        created.set_value(window);
        MSG message;
        while (window != nullptr && GetMessageA(&message, nullptr, 0, 0) > 0)
            DispatchMessageA(&message);
    }

    std::thread m_Thread;
    HWND m_Window = nullptr;
};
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
        m_SessionEnd = std::make_unique<SessionEndWindow>();
    }

    ~Watch()
    {
        if (m_Reader.joinable())
        {
            SetConsoleCtrlHandler(OnControlEvent, FALSE);
            SetEvent(m_Finished);
            m_Reader.join();
            signalled.store(nullptr);
            // Before the window goes: its thread may wait for this in WM_ENDSESSION.
            SetEvent(WatchEnded());
            m_SessionEnd.reset();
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
    std::unique_ptr<SessionEndWindow> m_SessionEnd;
};

TerminationSignals::TerminationSignals(std::function<void()> onSignal, Repeat repeat)
    : m_Watch(std::make_unique<Watch>(std::move(onSignal), repeat))
{
}

TerminationSignals::~TerminationSignals() = default;
