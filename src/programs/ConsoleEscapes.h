#pragma once
// The escape sequence that erases the one-line progress (ESC [K): a terminal takes it as it is; a
// Windows console only while its virtual terminal processing is on. On Windows this turns that on
// for the stream's console while the object lives and gives the console its old mode back at the
// end. A console that refuses the mode, or takes it and still shows the escape as text, has the
// progress erased with blanks.

#include "platform/Win32Types.h"

#include <cstdio>

class ConsoleEscapes
{
public:
    explicit ConsoleEscapes(std::FILE* stream);
    ~ConsoleEscapes();
    ConsoleEscapes(const ConsoleEscapes&) = delete;
    ConsoleEscapes& operator=(const ConsoleEscapes&) = delete;

    // Whether what the stream shows takes the escape.
    bool Available() const { return m_Available; }

private:
    bool m_Available = true;
#ifdef _WIN32
    HANDLE m_Console = nullptr; // the console whose mode is given back; null when none was changed
    DWORD m_OldMode = 0;
#endif
};
