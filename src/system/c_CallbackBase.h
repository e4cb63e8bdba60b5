#pragma once

#include "platform/Win32Types.h"

// A named member-function callback; layers hand it on by pointer and never delete through it.
class c_CallbackBase
{
public:
    // value and data are the caller's (a count and a pointer to the bytes, for instance).
    virtual bool Execute(int value, INT_PTR data) = 0;
    // Copies the name with its NUL into out (at least 50 characters); returns the characters copied.
    virtual DWORD GetName(char* out) = 0;
    virtual bool IsSet() = 0;

protected:
    ~c_CallbackBase() = default;
};
