#pragma once
// A window: a framework object around a window handle of the active backend.

#include "framework/CString.h"
#include "framework/MessageMap.h"
#include "framework/WindowFunctions.h"

#include <map>
#include <memory>

class CWnd : public CCmdTarget
{
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    // Binds this object to an existing window (a control of a dialog); false when it has one.
    bool Attach(HWND window);
    HWND Detach();

    void SetWindowText(const char* text);
    void GetWindowText(CString& text) const;
    CString GetWindowText() const;
    int GetWindowTextLength() const;
    // Returns nonzero when the window was disabled before.
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    // Returns the window that had the focus.
    HWND SetFocus();
    int GetDlgCtrlID() const;
    BOOL IsIconic() const;
    void GetClientRect(LPRECT rect) const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Returns the previous icon.
    HICON SetIcon(HICON icon, BOOL bigIcon);
    // Caption null: the program's name.
    int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);

    // The control with the id in this dialog: the object bound to it (DDX_Control), else an
    // object of this window kept until the window goes. Null when there is no such control.
    CWnd* GetDlgItem(int id);

protected:
    // Default handlers, for message maps that handle a message and then want the default too.
    afx_msg void OnPaint();
    afx_msg void OnDestroy();

    // Objects bound to this window's controls, so that they are released with the window.
    void RegisterChild(int id, CWnd* control);
    void ReleaseChildren();
    // For a destructor: the bound objects, members of a derived class, are gone already.
    void ForgetChildren();

private:
    std::map<int, CWnd*> m_Children;
    std::map<int, std::unique_ptr<CWnd>> m_TemporaryChildren;

    friend class CDataExchange;
};
