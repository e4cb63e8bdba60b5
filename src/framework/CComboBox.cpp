/*
 * Wraps the combo box messages: the methods send them to m_hWnd and pass the answer on as an int,
 * CB_ERR included. GetLBText needs two messages, the length first and then the text.
 */
#include "framework/CComboBox.h"

#include <string>

namespace
{
// The sign is kept when widening, so -1 arrives with all bits set, which clears the selection or
// starts a search at the top.
WPARAM IndexParam(int index)
{
    return static_cast<WPARAM>(static_cast<std::intptr_t>(index));
}

LPARAM TextParam(const char* text)
{
    return reinterpret_cast<LPARAM>(text);
}
} // namespace

int CComboBox::AddString(const char* text)
{
    return static_cast<int>(::SendMessageA(m_hWnd, CB_ADDSTRING, 0, TextParam(text)));
}

void CComboBox::ResetContent()
{
    ::SendMessageA(m_hWnd, CB_RESETCONTENT, 0, 0);
}

int CComboBox::GetCount() const
{
    return static_cast<int>(::SendMessageA(m_hWnd, CB_GETCOUNT, 0, 0));
}

int CComboBox::GetCurSel() const
{
    return static_cast<int>(::SendMessageA(m_hWnd, CB_GETCURSEL, 0, 0));
}

int CComboBox::SetCurSel(int index)
{
    return static_cast<int>(::SendMessageA(m_hWnd, CB_SETCURSEL, IndexParam(index), 0));
}

int CComboBox::GetLBText(int index, CString& text) const
{
    const int length = GetLBTextLen(index);
    // CB_ERR is -1: without this exit the buffer size would wrap to 0 and the later resize would
    // ask for the largest size_t.
    if (length == CB_ERR)
    {
        text.Empty();
        return CB_ERR;
    }
    // The message also writes a closing 0, so a 4-character item needs 5 bytes; the resize below
    // drops that byte from the text.
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    ::SendMessageA(m_hWnd, CB_GETLBTEXT, IndexParam(index), reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(static_cast<size_t>(length));
    text = buffer;
    return length;
}

int CComboBox::GetLBTextLen(int index) const
{
    return static_cast<int>(::SendMessageA(m_hWnd, CB_GETLBTEXTLEN, IndexParam(index), 0));
}

int CComboBox::FindStringExact(int start, const char* text) const
{
    return static_cast<int>(::SendMessageA(m_hWnd, CB_FINDSTRINGEXACT, IndexParam(start), TextParam(text)));
}

int CComboBox::FindString(int start, const char* text) const
{
    return static_cast<int>(::SendMessageA(m_hWnd, CB_FINDSTRING, IndexParam(start), TextParam(text)));
}

int CComboBox::SelectString(int start, const char* text)
{
    return static_cast<int>(::SendMessageA(m_hWnd, CB_SELECTSTRING, IndexParam(start), TextParam(text)));
}
