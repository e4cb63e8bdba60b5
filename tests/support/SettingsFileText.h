#pragma once
// The head that a new EpromBurner.ini begins with, as the settings suites expect it byte for byte.

#include <string>

inline constexpr const char* SETTINGS_COMMENT_BLOCK =
    "; Handshake: Off, CTS, RTS, RTS+CTS, SoftBidir, SoftToModem (unidirectional), SoftToPC "
    "(unidirectional)\r\n"
    "; StopBits:  2,  1.5,  1\r\n"
    "; Parity:    None, Even, Odd, Mark, Space\r\n"
    "; Bitrate:   230400,115200,57600,38400,19200,9600,4800,2400,1200,600,300\r\n"
    "; ByteSize:  7, 8\r\n"
    "\r\n"
    "; Only change these settings if you exactly know what you are doing !!!";

inline const std::string SETTINGS_FILE_HEAD =
    std::string("; EpromBurner.ini\r\n\r\n") + SETTINGS_COMMENT_BLOCK;
