/*
 * Wraps a window handle and hands its operations to the window functions or the active backend.
 * Two maps track a dialog's controls by id: m_Children points to objects owned elsewhere,
 * m_TemporaryChildren owns those that GetDlgItem creates. Both are emptied when the dialog's
 * window goes.
 */
#include "framework/CWnd.h"

#include "framework/CWinApp.h"
#include "framework/WindowBackend.h"

CWnd::~CWnd() = default;

bool CWnd::Attach(HWND window)
{
    // A handle is never replaced silently; the object must be detached before it can take another
    // window.
    if (m_hWnd != nullptr || window == nullptr)
        return false;
    m_hWnd = window;
    return true;
}

HWND CWnd::Detach()
{
    HWND window = m_hWnd;
    m_hWnd = nullptr;
    return window;
}

void CWnd::SetWindowText(const char* text)
{
    ::SetWindowTextA(m_hWnd, text);
}

void CWnd::GetWindowText(CString& text) const
{
    text = ActiveBackend().GetText(m_hWnd);
}

CString CWnd::GetWindowText() const
{
    return CString(ActiveBackend().GetText(m_hWnd));
}

int CWnd::GetWindowTextLength() const
{
    return ::GetWindowTextLengthA(m_hWnd);
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    return ::EnableWindow(m_hWnd, enable);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

HWND CWnd::SetFocus()
{
    return ::SetFocus(m_hWnd);
}

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

BOOL CWnd::IsIconic() const
{
    return ActiveBackend().IsIconic(m_hWnd) ? TRUE : FALSE;
}

void CWnd::GetClientRect(LPRECT rect) const
{
    *rect = ActiveBackend().GetClientRect(m_hWnd);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon)
{
    return ActiveBackend().SetIcon(m_hWnd, icon, bigIcon != FALSE);
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type)
{
    if (caption == nullptr)
    {
        const CWinApp* app = AfxGetApp();
        caption = app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : "";
    }
    return ::MessageBoxA(m_hWnd, text, caption, type);
}

CWnd* CWnd::GetDlgItem(int id)
{
    // The bound object comes first, so callers reach the same object that the dialog registered.
    if (const auto bound = m_Children.find(id); bound != m_Children.end())
        return bound->second;
    HWND control = ::GetDlgItem(m_hWnd, id);
    if (control == nullptr)
        return nullptr;
    std::unique_ptr<CWnd>& temporary = m_TemporaryChildren[id];
    // An object is reused while its handle still matches. If the id now belongs to another window,
    // a new object replaces it and pointers returned earlier become invalid.
    if (temporary == nullptr || temporary->m_hWnd != control)
    {
        temporary = std::make_unique<CWnd>();
        temporary->Attach(control);
    }
    return temporary.get();
}

void CWnd::OnPaint()
{
    // Begins and ends a paint without drawing, so the request is answered even when no handler
    // took it.
    ActiveBackend().EndPaint(m_hWnd, ActiveBackend().BeginPaint(m_hWnd));
}

void CWnd::OnDestroy() {}

void CWnd::RegisterChild(int id, CWnd* control)
{
    m_Children[id] = control;
}

void CWnd::ReleaseChildren()
{
    // Bound objects can outlive the window, so each gives up its handle before the map forgets it.
    for (auto& [id, control] : m_Children)
        control->Detach();
    ForgetChildren();
}

void CWnd::ForgetChildren()
{
    m_Children.clear();
    // These objects are owned here and deleted now, so pointers from GetDlgItem must not be kept
    // beyond this.
    m_TemporaryChildren.clear();
}
