#pragma once
// How a DCB maps onto termios. Linux has one switch, CRTSCTS, for both directions of the RTS/CTS
// handshake, so it follows fOutxCtsFlow (the transmitter waiting for CTS); an RTS handshake alone
// keeps RTS on. XonLim, XoffLim, fTXContinueOnXoff, fNull and the DSR flags have no termios
// counterpart and are kept in the DCB only. 1.5 stop bits are sent as 2.

#include "platform/Serial.h"
#include "platform/termios/StandardSpeed.h"

#include <termios.h>

// ERROR_SUCCESS, or ERROR_INVALID_PARAMETER for a DCB no UART can take (bit rate 0, byte size
// outside 5 to 8, parity or stop bits out of their ranges).
DWORD CheckState(const DCB& state);

// The termios for state, from current: raw bytes (no line editing, echo, signals or output
// processing, breaks left out of the data) and the DCB's line settings. A bit rate
// without a Bxxx constant leaves the speed of current (it is set through termios2).
termios TermiosForState(const DCB& state, const termios& current);
// The raw termios the device gets at open, keeping current's line settings.
termios RawTermios(const termios& current);
// A DCB that describes current (bit rate as given, the fields termios lacks at Windows defaults).
DCB StateFromTermios(const termios& current, DWORD bitRate);
