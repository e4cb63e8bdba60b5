#include "app/ActionStopper.h"

#include "app/ConfigManagerDlg.h"
#include "framework/WindowFunctions.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace
{
// One per program: the scheduler's event list only grows, so the event is registered once.
class Stopper
{
public:
    Stopper()
    {
        m_Callback.Set(this, &Stopper::OnStopEvent, "StopAction", CLASS_GUI);
        m_Ready = g_System.CreateNewEvent(&m_hEvent) &&
                  g_System.RegisterThreadEvent(m_hEvent, &m_Callback, CLASS_GUI, "Stop");
    }

    void Stop(CConfigManagerDlg* dialog)
    {
        // Without the scheduler nothing completes, so nothing runs beside this thread.
        if (!m_Ready)
            return End(dialog, false);
        std::unique_lock lock(m_Mutex);
        const bool pending = m_Dialog == dialog && m_Served < m_Asked;
        if (!pending && !dialog->IsActionRunning())
            return;
        const std::uint64_t ticket = Ask(dialog, false);
        m_Done.wait(lock, [this, ticket] { return m_Served >= ticket; });
    }

    void StopThenClose(CConfigManagerDlg* dialog)
    {
        if (!m_Ready)
            return End(dialog, true);
        std::lock_guard lock(m_Mutex);
        Ask(dialog, true);
    }

private:
    // With the lock held. Returns the request's number: it is carried out once m_Served reaches it.
    std::uint64_t Ask(CConfigManagerDlg* dialog, bool close)
    {
        m_Dialog = dialog;
        m_Close = m_Close || close;
        ++m_Asked;
        g_System.SetEventState(m_hEvent, true);
        return m_Asked;
    }

    static void End(CConfigManagerDlg* dialog, bool close)
    {
        if (dialog->IsActionRunning())
            dialog->EndAction();
        // Last: once the window has the request, the dialog may go.
        if (close)
            ::PostMessageA(dialog->GetSafeHwnd(), WM_CLOSE, 0, 0);
    }

    bool OnStopEvent(int, INT_PTR)
    {
        g_System.SetEventState(m_hEvent, false);
        CConfigManagerDlg* dialog = nullptr;
        bool close = false;
        std::uint64_t asked = 0;
        {
            std::lock_guard lock(m_Mutex);
            if (m_Served < m_Asked)
                dialog = m_Dialog;
            close = m_Close;
            asked = m_Asked;
            m_Close = false;
        }
        // Without the lock: ending the action may wait for the window's thread, which may be
        // asking for a stop meanwhile.
        if (dialog != nullptr)
            End(dialog, close);
        {
            std::lock_guard lock(m_Mutex);
            m_Served = asked;
            if (m_Served == m_Asked)
                m_Dialog = nullptr;
        }
        m_Done.notify_all();
        return true;
    }

    HANDLE m_hEvent = nullptr;
    c_Callback<Stopper> m_Callback;
    bool m_Ready = false;
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    CConfigManagerDlg* m_Dialog = nullptr; // the dialog of the requests not yet carried out
    bool m_Close = false;                  // a close request is to follow the stop
    std::uint64_t m_Asked = 0;             // requests made
    std::uint64_t m_Served = 0;            // requests carried out
};

// Never destroyed: the scheduler may still wait on its event while the program ends.
Stopper& TheStopper()
{
    static Stopper* const stopper = new Stopper;
    return *stopper;
}
} // namespace

void ActionStopper::Stop(CConfigManagerDlg* dialog)
{
    TheStopper().Stop(dialog);
}

void ActionStopper::StopThenClose(CConfigManagerDlg* dialog)
{
    TheStopper().StopThenClose(dialog);
}
