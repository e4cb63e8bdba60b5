// How far an action is, beside the status line, in the title and on the task bar, and the
// notice to a user who works elsewhere when a long action ends. Called on the GUI thread at the
// start and on the scheduler thread after it, so only raw window handles are touched.

#include "app/ConfigManagerDlg.h"
#include "burner/protocol/BurnerFrame.h"
#include "framework/DesktopFunctions.h"
#include "framework/WindowFunctions.h"
#include "platform/Time.h"

#include <string>

namespace
{
// An action this long is one the user may have turned away from.
constexpr DWORD NOTICE_AFTER_MS = 10000;
constexpr const char* ENDED_TEXT = "The action has ended.";
} // namespace

void CConfigManagerDlg::StartProgress()
{
    m_Progress.Start(GetTickCount());
    ShowBlockProgress();
}

void CConfigManagerDlg::ShowBlockProgress()
{
    m_Progress.BlocksDone(m_Offset / BLOCK_SIZE, m_EpromSize / BLOCK_SIZE, GetTickCount());
    const int percent = m_Progress.Percent();
    ::SendMessageA(m_hProgress, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    ::SetWindowTextA(m_hTime, m_Progress.TimeText().c_str());
    const std::string title = std::to_string(percent) + " % – " + m_Caption.Str();
    ::SetWindowTextA(GetSafeHwnd(), title.c_str());
    SetTaskbarProgress(GetSafeHwnd(), percent);
    if (m_OnProgress)
        m_OnProgress(m_Progress);
}

void CConfigManagerDlg::EndProgress()
{
    ::SendMessageA(m_hProgress, PBM_SETPOS, 0, 0);
    ::SetWindowTextA(m_hTime, "");
    ::SetWindowTextA(GetSafeHwnd(), m_Caption);
    SetTaskbarProgress(GetSafeHwnd(), -1);
    if (m_Progress.Elapsed(GetTickCount()) <= NOTICE_AFTER_MS || IsActiveWindow(GetSafeHwnd()))
        return;
    NotifyUser(GetSafeHwnd(), m_Caption, m_StatusText.IsEmpty() ? CString(ENDED_TEXT) : m_StatusText);
}
