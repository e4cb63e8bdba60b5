#pragma once
// A dialog built from its layout, run modally or modeless, with data exchange and a message map.

#include "framework/CDataExchange.h"
#include "framework/CWnd.h"
#include "framework/DialogTemplate.h"

#include <memory>

class CDialog : public CWnd
{
public:
    // The layout is the program's dialog resource of that id (FindDialogTemplate).
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(const DialogTemplate& layout, CWnd* parent = nullptr);
    ~CDialog() override;

    // Builds the window, runs OnInitDialog and the modal loop until EndDialog, destroys the
    // window (OnDestroy) and returns the result of EndDialog; -1 when the window cannot be built.
    virtual INT_PTR DoModal();
    // Builds the window for modeless use, runs OnInitDialog and shows it; the caller's thread is
    // its GUI thread. DestroyWindow ends it.
    BOOL Create();
    // WM_DESTROY (OnDestroy), then the window and its controls go.
    BOOL DestroyWindow();
    // Ends the modal loop with the result (on the GUI thread); for a modeless dialog it only
    // keeps the result.
    void EndDialog(int result);
    int GetResult() const { return m_Result; }

    // TRUE: from the controls into the members; FALSE: towards the controls.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    // Moves the focus to the control.
    void GotoDlgCtrl(CWnd* control);

    const DialogTemplate* GetTemplate() const { return m_Layout; }

    // Default: data exchange towards the controls. TRUE: the framework focuses the first tab
    // stop unless the handler put the focus somewhere itself.
    virtual BOOL OnInitDialog();
    // Default: data exchange from the controls, EndDialog(IDOK).
    virtual void OnOK();
    // Default: EndDialog(IDCANCEL).
    virtual void OnCancel();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);

    DECLARE_MESSAGE_MAP()

private:
    class Events;

    bool BuildWindow();
    void AddInitialItems();
    void InitDialog();
    void FocusFirstTabStop();
    void HandleCommand(int id, UINT code);
    void HandleDialogKey(int key);
    void HandlePaint();

    const DialogTemplate* m_Layout;
    CWnd* m_pParentWnd;
    std::unique_ptr<Events> m_Events;
    int m_Result = 0;
    bool m_InModalLoop = false;
    bool m_EndRequested = false;
};
