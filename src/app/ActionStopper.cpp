#include "app/ActionStopper.h"

#include "app/ConfigManagerDlg.h"

#include <condition_variable>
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
        if (!m_Ready)
        {
            // Without the scheduler nothing completes, so nothing runs beside this thread.
            dialog->EndAction();
            return;
        }
        std::unique_lock lock(m_Mutex);
        m_Dialog = dialog;
        g_System.SetEventState(m_hEvent, true);
        m_Done.wait(lock, [this] { return m_Dialog == nullptr; });
    }

private:
    bool OnStopEvent(int, INT_PTR)
    {
        g_System.SetEventState(m_hEvent, false);
        std::lock_guard lock(m_Mutex);
        if (m_Dialog == nullptr)
            return true;
        if (m_Dialog->IsActionRunning())
            m_Dialog->EndAction();
        m_Dialog = nullptr;
        m_Done.notify_all();
        return true;
    }

    HANDLE m_hEvent = nullptr;
    c_Callback<Stopper> m_Callback;
    bool m_Ready = false;
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    CConfigManagerDlg* m_Dialog = nullptr;
};
} // namespace

void ActionStopper::Stop(CConfigManagerDlg* dialog)
{
    // Never destroyed: the scheduler may still wait on its event while the program ends.
    static Stopper* const stopper = new Stopper;
    stopper->Stop(dialog);
}
