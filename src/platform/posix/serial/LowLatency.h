#pragma once
// The driver's low-latency mode (ASYNC_LOW_LATENCY). USB adapters with a latency timer hold the
// last bytes of a block until the timer runs out (16 ms by default on an FTDI chip), which at the
// burner's 512-byte blocks adds up to seconds per EPROM; in this mode their drivers set the timer
// to its shortest. Drivers without the mode (a pseudo-terminal) refuse it, which changes nothing.

// Switches the mode on; true when it was off and is on now, so that the caller switches it off
// again when it lets the tty go.
bool EnableLowLatency(int descriptor);
void DisableLowLatency(int descriptor);
