#pragma once
// The framework's string: 8-bit text as a value, with the operations the system code uses.

#include <string>

class CString
{
public:
    CString() = default;
    CString(const char* text) : m_Text(text != nullptr ? text : "") {}
    CString(const char* text, int length) : m_Text(text, static_cast<size_t>(length)) {}
    CString(const std::string& text) : m_Text(text) {}
    CString(char character, int count = 1) : m_Text(static_cast<size_t>(count), character) {}

    operator const char*() const { return m_Text.c_str(); }
    const std::string& Str() const { return m_Text; }

    int GetLength() const { return static_cast<int>(m_Text.size()); }
    bool IsEmpty() const { return m_Text.empty(); }
    void Empty() { m_Text.clear(); }
    char GetAt(int index) const { return m_Text[static_cast<size_t>(index)]; }
    char operator[](int index) const { return GetAt(index); }

    // printf-style formatting; the result is as long as it needs to be.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // ASCII letters only, as the system code compares settings and names.
    CString& MakeUpper();
    CString& MakeLower();

    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;

    // -1 when not found.
    int Find(char character, int start = 0) const;
    int Find(const char* text, int start = 0) const;
    int ReverseFind(char character) const;

    // Without arguments: white space as isspace defines it.
    CString& TrimLeft();
    CString& TrimRight();
    CString& TrimRight(const char* characters);
    CString& Trim() { return TrimRight().TrimLeft(); }

    int Compare(const char* text) const;
    // Compares ignoring the case of ASCII letters.
    int CompareNoCase(const char* text) const;

    CString& operator=(const char* text);
    CString& operator+=(const CString& text);
    CString& operator+=(const char* text);
    CString& operator+=(char character);

    friend CString operator+(const CString& left, const CString& right);
    friend CString operator+(const CString& left, const char* right);
    friend CString operator+(const char* left, const CString& right);
    friend CString operator+(const CString& left, char right);
    friend bool operator==(const CString& left, const CString& right) { return left.m_Text == right.m_Text; }
    friend bool operator==(const CString& left, const char* right)
    {
        return left.m_Text == (right ? right : "");
    }
    friend bool operator!=(const CString& left, const CString& right) { return !(left == right); }
    friend bool operator!=(const CString& left, const char* right) { return !(left == right); }

private:
    std::string m_Text;
};
