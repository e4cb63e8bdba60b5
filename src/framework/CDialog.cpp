/*
 * Takes a dialog through its life: the window is built from the layout, initialised, run or shown,
 * and torn down. The backend reports events to the Events object, which turns them into WM_COMMAND
 * or WM_PAINT for the message map, where derived classes can handle them. DoModal and Create share
 * BuildWindow and InitDialog, and both rely on DestroyWindow for the orderly end. m_hWnd is null
 * while no window exists; m_EndRequested and m_InModalLoop tell EndDialog and DoModal whether
 * there is a loop to stop or to skip.
 */
#include "framework/CDialog.h"

#include "framework/WindowBackend.h"

// Lets the backend call back into the dialog's private handlers. It holds only a reference, and
// the dialog owns it, so it lives as long as the dialog does.
class CDialog::Events : public DialogEvents
{
public:
    explicit Events(CDialog& dialog) : m_Dialog(dialog) {}

    void OnControlNotify(int controlId, UINT code) override { m_Dialog.HandleCommand(controlId, code); }
    void OnDialogKey(int key) override { m_Dialog.HandleDialogKey(key); }
    // Closing the window takes the Cancel button's path, so one handler decides about both.
    void OnCloseRequest() override { m_Dialog.HandleCommand(IDCANCEL, BN_CLICKED); }
    void OnPaintRequest() override { m_Dialog.HandlePaint(); }

private:
    CDialog& m_Dialog;
};

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_Layout(FindDialogTemplate(templateId)), m_pParentWnd(parent),
      m_Events(std::make_unique<Events>(*this))
{
}

CDialog::CDialog(const DialogTemplate& layout, CWnd* parent)
    : m_Layout(&layout), m_pParentWnd(parent), m_Events(std::make_unique<Events>(*this))
{
}

CDialog::~CDialog()
{
    // The derived dialog is gone already, so its WM_DESTROY handler cannot run any more.
    if (m_hWnd != nullptr)
    {
        ActiveBackend().DestroyDialogWindow(m_hWnd);
        ForgetChildren();
        m_hWnd = nullptr;
    }
}

INT_PTR CDialog::DoModal()
{
    if (!BuildWindow())
        return -1;
    InitDialog();
    // EndDialog may already have been called from OnInitDialog. No loop was running then to be
    // stopped, so the flag keeps DoModal from entering one that nobody would end.
    if (!m_EndRequested)
    {
        m_InModalLoop = true;
        ActiveBackend().RunModalLoop(m_hWnd);
        m_InModalLoop = false;
    }
    DestroyWindow();
    return m_Result;
}

BOOL CDialog::Create()
{
    if (!BuildWindow())
        return FALSE;
    InitDialog();
    if (m_hWnd != nullptr)
        ActiveBackend().ShowDialogWindow(m_hWnd);
    return TRUE;
}

BOOL CDialog::DestroyWindow()
{
    if (m_hWnd == nullptr)
        return FALSE;
    // The handler runs while the window and its controls still exist, so it can still read them.
    // The default runs only if the map did not take the message.
    if (!Dispatch(WM_DESTROY))
        CWnd::OnDestroy();
    ActiveBackend().DestroyDialogWindow(m_hWnd);
    // Attach refuses an object that still has a handle, so bound controls must be detached before
    // this dialog can be built and bound again.
    ReleaseChildren();
    m_hWnd = nullptr;
    return TRUE;
}

void CDialog::EndDialog(int result)
{
    // Stored before the loop is told to end, because DoModal returns this member and not a value
    // from the loop.
    m_Result = result;
    m_EndRequested = true;
    if (m_InModalLoop)
        ActiveBackend().EndModalLoop(m_hWnd, result);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    if (control != nullptr)
        control->SetFocus();
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

bool CDialog::BuildWindow()
{
    // A second build while the window exists is refused, which keeps the first handle from being
    // overwritten.
    if (m_Layout == nullptr || m_hWnd != nullptr)
        return false;
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->GetSafeHwnd() : nullptr;
    m_hWnd = ActiveBackend().CreateDialogWindow(*m_Layout, owner, *m_Events);
    if (m_hWnd == nullptr)
        return false;
    // Reset before OnInitDialog runs: a reused object starts afresh, and an EndDialog made during
    // initialisation is not wiped out.
    m_Result = 0;
    m_EndRequested = false;
    // The lists are filled before InitDialog, so the data exchange there finds the items it may
    // have to select.
    AddInitialItems();
    return true;
}

void CDialog::AddInitialItems()
{
    for (const ControlTemplate& control : m_Layout->controls)
    {
        HWND combo = ::GetDlgItem(m_hWnd, control.id);
        for (const char* item : control.items)
            ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
}

void CDialog::InitDialog()
{
    // The handle is tested after the call because OnInitDialog may itself have destroyed the
    // window.
    if (OnInitDialog() && m_hWnd != nullptr && ActiveBackend().GetFocus(m_hWnd) == nullptr)
        FocusFirstTabStop();
}

void CDialog::FocusFirstTabStop()
{
    for (const ControlTemplate& control : m_Layout->controls)
    {
        HWND window = ::GetDlgItem(m_hWnd, control.id);
        if (control.IsTabStop() && window != nullptr && ::IsWindowEnabled(window))
        {
            ::SetFocus(window);
            return;
        }
    }
}

void CDialog::HandleCommand(int id, UINT code)
{
    Dispatch(WM_COMMAND, code, id);
}

void CDialog::HandleDialogKey(int key)
{
    if (key == VK_ESCAPE)
    {
        HandleCommand(IDCANCEL, BN_CLICKED);
        return;
    }
    // Help is the dialog's command, whichever control has the focus.
    if (key == VK_F1)
    {
        HandleCommand(IDHELP, BN_CLICKED);
        return;
    }
    if (key != VK_RETURN)
        return;
    // Enter presses the layout's default button unless a push button has the focus: with IDOK as
    // default, focus on a Cancel button gives IDCANCEL, focus in an edit control gives IDOK.
    int id = m_Layout->DefaultButtonId();
    HWND focused = ActiveBackend().GetFocus(m_hWnd);
    const ControlTemplate* focusedControl = m_Layout->Find(::GetDlgCtrlID(focused));
    if (focused != nullptr && focusedControl != nullptr && focusedControl->kind == ControlKind::PushButton)
        id = focusedControl->id;
    HWND button = ::GetDlgItem(m_hWnd, id);
    // A disabled button swallows the key, but an id without a control still sends its command.
    if (button == nullptr || ::IsWindowEnabled(button))
        HandleCommand(id, BN_CLICKED);
}

void CDialog::HandlePaint()
{
    if (!Dispatch(WM_PAINT))
        CWnd::OnPaint();
}
