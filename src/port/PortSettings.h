#pragma once
// The line settings as the user keeps them, in text; ConfigPort translates them.

#include "framework/CString.h"

struct PortSettings
{
    CString HandShake; // "OFF", "CTS", "RTS", "RTS+CTS", "SOFTTOMODEM", "SOFTTOPC", "SOFTBIDIR", any case
    CString Bitrate;   // decimal text, "9600"
    CString ByteSize;  // decimal text, "8"
    CString StopBits;  // "1", "1.5" or "2", exactly
    CString Parity;    // "NONE", "ODD", "EVEN", "MARK" or "SPACE", any case
    bool CheckParity = false;
    bool AbortOnError = false;
};
