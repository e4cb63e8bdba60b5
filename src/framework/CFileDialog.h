#pragma once
// The window system's dialog that asks for a file: one to open, which must exist, or a name to save
// to (the program asks itself before it replaces a file).

#include "framework/CString.h"
#include "framework/CWnd.h"

class CFileDialog
{
public:
    // fileName: where the dialog starts (its folder and name). filter: pairs of a title and its
    // patterns, each followed by "|", the patterns separated by ";", the list ended by a second
    // "|": "EPROM images (*.bin;*.hex)|*.bin;*.hex|All files (*.*)|*.*||". The first is chosen.
    CFileDialog(BOOL openFileDialog, const char* fileName, const char* filter, CWnd* parent);

    // IDOK once a file was chosen, IDCANCEL otherwise.
    INT_PTR DoModal();
    CString GetPathName() const { return m_PathName; }

private:
    bool m_Open;
    CString m_FileName;
    CString m_Filter;
    CWnd* m_Parent;
    CString m_PathName;
};
