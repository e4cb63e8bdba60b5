/*
 * Moves values between a dialog's members and its controls, in the direction m_bSaveAndValidate
 * gives. The DDX functions get their control handles through PrepareCtrl, and a control object is
 * attached and registered with the dialog on the first exchange.
 */
#include "framework/CDataExchange.h"

#include "framework/CButton.h"
#include "framework/CDialog.h"

CDataExchange::CDataExchange(CDialog* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
{
}

HWND CDataExchange::PrepareCtrl(int id) const
{
    return ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), id);
}

void CDataExchange::BindControl(int id, CWnd& control) const
{
    // An object that already has a window is left alone, so later exchanges do not attach it
    // again.
    if (control.GetSafeHwnd() != nullptr)
        return;
    if (control.Attach(PrepareCtrl(id)))
        m_pDlgWnd->RegisterChild(id, &control);
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    pDX->BindControl(id, control);
}

void DDX_Text(CDataExchange* pDX, int id, CString& value)
{
    HWND control = pDX->PrepareCtrl(id);
    if (control == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
    {
        const int length = ::GetWindowTextLengthA(control);
        std::string text(static_cast<size_t>(length) + 1, '\0');
        // The buffer has room for the closing 0; the count GetWindowTextA returns then sets the
        // final length.
        text.resize(static_cast<size_t>(::GetWindowTextA(control, text.data(), length + 1)));
        value = text;
    }
    else
    {
        ::SetWindowTextA(control, value);
    }
}

void DDX_Radio(CDataExchange* pDX, int id, int& value)
{
    const DialogTemplate* layout = pDX->m_pDlgWnd->GetTemplate();
    const int first = layout != nullptr ? layout->IndexOf(id) : -1;
    if (first < 0)
        return;
    // The -1 also marks that no checked button was found yet, so the first checked one wins.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int position = 0;
    for (const int member : layout->RadioGroupOf(first))
    {
        // Members before the given control are skipped uncounted: with first 5 and members 4, 5
        // and 6, member 6 has position 1.
        if (member < first)
            continue;
        HWND radio = pDX->PrepareCtrl(layout->controls[static_cast<size_t>(member)].id);
        if (pDX->m_bSaveAndValidate)
        {
            if (value < 0 && ::SendMessageA(radio, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = position;
        }
        else
        {
            ::SendMessageA(radio, BM_SETCHECK, position == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++position;
    }
}
