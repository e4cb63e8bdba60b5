/*
 * Ties a paint to an object's lifetime: the constructor begins it, drawing uses its context, the
 * destructor ends it.
 */
#include "framework/CPaintDC.h"

#include "framework/WindowBackend.h"

CPaintDC::CPaintDC(CWnd* window)
    : m_hDC(ActiveBackend().BeginPaint(window->GetSafeHwnd())), m_hWnd(window->GetSafeHwnd())
{
}

CPaintDC::~CPaintDC()
{
    ActiveBackend().EndPaint(m_hWnd, m_hDC);
}

BOOL CPaintDC::DrawIcon(int x, int y, HICON icon)
{
    return ActiveBackend().DrawIcon(m_hDC, x, y, icon) ? TRUE : FALSE;
}
