#pragma once
// Data exchange between a dialog's members and its controls (DoDataExchange).

#include "framework/CString.h"
#include "framework/WindowTypes.h"

class CDialog;
class CWnd;

class CDataExchange
{
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate);

    BOOL m_bSaveAndValidate; // TRUE: from the controls into the members
    CDialog* m_pDlgWnd;

    // The control's handle; null when the dialog has no control with the id.
    HWND PrepareCtrl(int id) const;
    // Binds the object to the control once, so that the dialog releases it with its window.
    void BindControl(int id, CWnd& control) const;
};

// Binds the control object to the dialog's control with the id, once.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// The control's window text.
void DDX_Text(CDataExchange* pDX, int id, CString& value);
// The radio group that begins with the control id: the index of its checked radio button among
// the group's radio buttons, -1 for none. Towards the controls it checks that one and unchecks
// the others.
void DDX_Radio(CDataExchange* pDX, int id, int& value);
