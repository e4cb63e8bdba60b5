#pragma once
// A push button or radio button.

#include "framework/CWnd.h"

class CButton : public CWnd
{
public:
    // BST_CHECKED or BST_UNCHECKED; setting one radio button never touches the others.
    void SetCheck(int state);
    int GetCheck() const;
};
