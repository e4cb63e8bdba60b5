/*
 * Runs the whole program inside one modal dialog.
 */
#include "app/ConfigManagerApp.h"

#include "app/ConfigManagerDlg.h"

BOOL CConfigManagerApp::InitInstance()
{
    Enable3dControls();
    CConfigManagerDlg dialog(nullptr);
    m_pMainWnd = &dialog;
    dialog.DoModal();
    // Cleared before the local dialog is destroyed, leaving no dangling pointer.
    m_pMainWnd = nullptr;
    return FALSE;
}
