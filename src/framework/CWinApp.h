#pragma once
// The application object: one per program, constructed before main; AfxWinMain runs it.

#include "framework/CWnd.h"

#include <string>

class CWinApp : public CCmdTarget
{
public:
    // The program's name, the caption of message boxes that name none; null: the program
    // file's name, taken when AfxWinMain starts.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The program's work; FALSE ends the program when it returns.
    virtual BOOL InitInstance();
    // The exit status of the program.
    virtual int ExitInstance();

    // The three-dimensional control look is the only look here.
    BOOL Enable3dControls() { return TRUE; }
    // The program's icon resource of that id; null when there is none.
    HICON LoadIcon(UINT id) const;

    CWnd* m_pMainWnd = nullptr;
    const char* m_pszAppName;

private:
    std::string m_AppName;

    friend int AfxWinMain();
};

// The application object; null before it is constructed.
CWinApp* AfxGetApp();
// Runs the application object: InitInstance, then ExitInstance; returns the exit status.
int AfxWinMain();
