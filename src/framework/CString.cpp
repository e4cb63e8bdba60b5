/*
 * Carries out the string operations on a single std::string. Positions and counts arrive as int
 * and are clamped or tested before they reach the unsigned std::string calls, which could
 * otherwise throw or see a huge number. Null text counts as empty in assignment, joining and
 * comparison, while Find reports it as not found. Trimming and case changes work in place and
 * return the object for chaining; Left, Mid and Right return new strings.
 */
#include "framework/CString.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool IsSpace(char c)
{
    // isspace is defined only for unsigned char values and EOF, so a negative char must be
    // converted first.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Brings a value into 0 to limit: with limit 5, -1 gives 0, 3 stays 3 and 9 gives 5. The sign is
// tested before the cast, which would turn -1 into the largest size.
size_t Clamp(int value, size_t limit)
{
    return value < 0 ? 0 : std::min(static_cast<size_t>(value), limit);
}
} // namespace

void CString::Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    // The measuring pass uses up its argument list, so it gets a copy and the writing pass gets
    // the original.
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0)
    {
        // A negative length reports a formatting error; the string is then left empty.
        m_Text.clear();
    }
    else
    {
        // One more character than measured, because vsnprintf also writes a terminating zero. For
        // "%d" with 42 it measures 2, the buffer holds 3, and pop_back leaves "42".
        m_Text.assign(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(m_Text.data(), m_Text.size(), format, arguments);
        m_Text.pop_back();
    }
    va_end(arguments);
}

CString& CString::MakeUpper()
{
    std::transform(m_Text.begin(), m_Text.end(), m_Text.begin(), AsciiUpper);
    return *this;
}

CString& CString::MakeLower()
{
    std::transform(m_Text.begin(), m_Text.end(), m_Text.begin(), AsciiLower);
    return *this;
}

CString CString::Left(int count) const
{
    return CString(m_Text.substr(0, Clamp(count, m_Text.size())));
}

CString CString::Mid(int first) const
{
    return CString(m_Text.substr(Clamp(first, m_Text.size())));
}

CString CString::Mid(int first, int count) const
{
    const size_t start = Clamp(first, m_Text.size());
    // The count is limited to what remains after the start: Mid(4, 5) of "abcdef" has 2 characters
    // left and gives "ef". A start past the end gives an empty string.
    return CString(m_Text.substr(start, Clamp(count, m_Text.size() - start)));
}

CString CString::Right(int count) const
{
    const size_t length = Clamp(count, m_Text.size());
    return CString(m_Text.substr(m_Text.size() - length));
}

int CString::Find(char character, int start) const
{
    if (start < 0 || static_cast<size_t>(start) > m_Text.size())
        return -1;
    const size_t found = m_Text.find(character, static_cast<size_t>(start));
    return found == std::string::npos ? -1 : static_cast<int>(found);
}

int CString::Find(const char* text, int start) const
{
    // A start equal to the length is allowed. An empty search text is found at the start position
    // itself, even there.
    if (text == nullptr || start < 0 || static_cast<size_t>(start) > m_Text.size())
        return -1;
    const size_t found = m_Text.find(text, static_cast<size_t>(start));
    return found == std::string::npos ? -1 : static_cast<int>(found);
}

int CString::ReverseFind(char character) const
{
    const size_t found = m_Text.rfind(character);
    return found == std::string::npos ? -1 : static_cast<int>(found);
}

CString& CString::TrimLeft()
{
    const auto first = std::find_if_not(m_Text.begin(), m_Text.end(), IsSpace);
    m_Text.erase(m_Text.begin(), first);
    return *this;
}

CString& CString::TrimRight()
{
    while (!m_Text.empty() && IsSpace(m_Text.back()))
        m_Text.pop_back();
    return *this;
}

CString& CString::TrimRight(const char* characters)
{
    // strchr also matches the terminating zero, so zero bytes at the end are removed whatever the
    // set contains.
    while (!m_Text.empty() && std::strchr(characters, m_Text.back()) != nullptr)
        m_Text.pop_back();
    return *this;
}

int CString::Compare(const char* text) const
{
    // Stops at the first zero byte, whereas operator== compares the whole stored text.
    return std::strcmp(m_Text.c_str(), text ? text : "");
}

int CString::CompareNoCase(const char* text) const
{
    const char* left = m_Text.c_str();
    const char* right = text ? text : "";
    for (;; ++left, ++right)
    {
        const auto l = static_cast<unsigned char>(AsciiLower(*left));
        const auto r = static_cast<unsigned char>(AsciiLower(*right));
        // Equal zeros mean both texts ended together, giving 0. A shorter text meets its zero
        // first and sorts lower: "COM1" against "com10" gives -1.
        if (l != r || l == 0)
            return l < r ? -1 : (l > r ? 1 : 0);
    }
}

CString& CString::operator=(const char* text)
{
    m_Text = text != nullptr ? text : "";
    return *this;
}

CString& CString::operator+=(const CString& text)
{
    m_Text += text.m_Text;
    return *this;
}

CString& CString::operator+=(const char* text)
{
    if (text != nullptr)
        m_Text += text;
    return *this;
}

CString& CString::operator+=(char character)
{
    m_Text += character;
    return *this;
}

CString operator+(const CString& left, const CString& right)
{
    return CString(left.m_Text + right.m_Text);
}

CString operator+(const CString& left, const char* right)
{
    return CString(left.m_Text + (right ? right : ""));
}

CString operator+(const char* left, const CString& right)
{
    return CString((left ? left : "") + right.m_Text);
}

CString operator+(const CString& left, char right)
{
    return CString(left.m_Text + right);
}
