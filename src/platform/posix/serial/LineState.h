#pragma once
// The modem lines and the driver's line counters of a tty, and the comm events and error kinds
// that a change of them stands for.

#include "platform/Win32Types.h"

#include <optional>

struct LineCounters
{
    int Cts = 0, Dsr = 0, Ring = 0, Dcd = 0;
    int Frame = 0, Overrun = 0, Parity = 0, Break = 0, BufferOverrun = 0;
};

struct LineSample
{
    std::optional<LineCounters> Counters; // none where the driver does not count (TIOCGICOUNT)
    std::optional<int> ModemBits;         // TIOCM_ bits; none where the driver has no modem lines
};

struct LineChanges
{
    DWORD Events = 0; // EV_ bits
    DWORD Errors = 0; // CE_ bits
};

// Reads what the driver offers now.
LineSample SampleLine(int descriptor);
// What happened between two samples. Counters are preferred: they see changes that came and went
// between the samples; without them the modem lines are compared.
LineChanges ChangesBetween(const LineSample& before, const LineSample& after);
// MS_*_ON bits for TIOCM_ bits.
DWORD ModemStatusOf(int modemBits);
