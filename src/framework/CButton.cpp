/*
 * Sets and reads a button's check state through synchronous window messages.
 */
#include "framework/CButton.h"

void CButton::SetCheck(int state)
{
    ::SendMessageA(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

int CButton::GetCheck() const
{
    return static_cast<int>(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0));
}
