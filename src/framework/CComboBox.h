#pragma once
// A drop-down list combo box, sorted or in the order of adding.

#include "framework/CWnd.h"

class CComboBox : public CWnd
{
public:
    // The item's index (its sorted place in a sorted combo box); CB_ERR on failure.
    int AddString(const char* text);
    void ResetContent();
    int GetCount() const;
    // CB_ERR when nothing is selected.
    int GetCurSel() const;
    // -1 clears the selection; returns the index, CB_ERR when out of range. Does not notify.
    int SetCurSel(int index);
    // The item's text; an empty text and CB_ERR for an index outside the list.
    int GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    // The first item after start (-1: from the beginning, wrapping round) that equals the text,
    // ignoring case; CB_ERR when none does.
    int FindStringExact(int start, const char* text) const;
    // Like FindStringExact, for the first item that begins with the text.
    int FindString(int start, const char* text) const;
    // Selects the first item that begins with the text (as FindString); CB_ERR, and the
    // selection unchanged, when none does.
    int SelectString(int start, const char* text);
};
