/*
 * Samples a tty's line state and turns the difference between two samples into Windows comm bits.
 * SampleLine asks the driver for its counters and its modem bits separately, since a driver may
 * offer one without the other. ChangesBetween then picks the best source both samples have. The
 * caller keeps the earlier sample; no state is held here.
 */
#include "platform/posix/serial/LineState.h"

#include "platform/Serial.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace
{
void AddIf(DWORD& bits, bool changed, DWORD bit)
{
    if (changed)
        bits |= bit;
}

// Counters are tested only for being different, so one that wrapped round still counts as changed,
// and several changes of one kind give a single bit.
LineChanges CounterChanges(const LineCounters& before, const LineCounters& after)
{
    LineChanges changes;
    AddIf(changes.Events, after.Cts != before.Cts, EV_CTS);
    AddIf(changes.Events, after.Dsr != before.Dsr, EV_DSR);
    AddIf(changes.Events, after.Dcd != before.Dcd, EV_RLSD);
    AddIf(changes.Events, after.Ring != before.Ring, EV_RING);
    AddIf(changes.Events, after.Break != before.Break, EV_BREAK);
    AddIf(changes.Errors, after.Break != before.Break, CE_BREAK);
    AddIf(changes.Errors, after.Frame != before.Frame, CE_FRAME);
    AddIf(changes.Errors, after.Parity != before.Parity, CE_RXPARITY);
    AddIf(changes.Errors, after.Overrun != before.Overrun, CE_OVERRUN);
    AddIf(changes.Errors, after.BufferOverrun != before.BufferOverrun, CE_RXOVER);
    // Must follow the error lines, as it reads their result. A break alone gives EV_BREAK without
    // EV_ERR; a break with a framing error gives both.
    AddIf(changes.Events, (changes.Errors & ~CE_BREAK) != 0, EV_ERR);
    return changes;
}

// Yields events only, as the modem bits say nothing of framing, parity or overrun errors.
LineChanges ModemChanges(int before, int after)
{
    const int changed = before ^ after;
    LineChanges changes;
    AddIf(changes.Events, (changed & TIOCM_CTS) != 0, EV_CTS);
    AddIf(changes.Events, (changed & TIOCM_DSR) != 0, EV_DSR);
    AddIf(changes.Events, (changed & TIOCM_CD) != 0, EV_RLSD);
    AddIf(changes.Events, (changed & TIOCM_RNG) != 0, EV_RING);
    return changes;
}
} // namespace

LineSample SampleLine(int descriptor)
{
    LineSample sample;
    serial_icounter_struct counters{};
    // The values are matched by position, so they must keep the order in which LineCounters
    // declares its fields. All are int, and a swap would compile unnoticed.
    if (ioctl(descriptor, TIOCGICOUNT, &counters) == 0)
        sample.Counters =
            LineCounters{counters.cts,     counters.dsr,    counters.rng, counters.dcd,        counters.frame,
                         counters.overrun, counters.parity, counters.brk, counters.buf_overrun};
    int bits = 0;
    if (ioctl(descriptor, TIOCMGET, &bits) == 0)
        sample.ModemBits = bits;
    return sample;
}

LineChanges ChangesBetween(const LineSample& before, const LineSample& after)
{
    if (before.Counters && after.Counters)
        return CounterChanges(*before.Counters, *after.Counters);
    if (before.ModemBits && after.ModemBits)
        return ModemChanges(*before.ModemBits, *after.ModemBits);
    // With no source common to both samples, no change is reported.
    return {};
}

DWORD ModemStatusOf(int modemBits)
{
    DWORD status = 0;
    AddIf(status, (modemBits & TIOCM_CTS) != 0, MS_CTS_ON);
    AddIf(status, (modemBits & TIOCM_DSR) != 0, MS_DSR_ON);
    AddIf(status, (modemBits & TIOCM_RNG) != 0, MS_RING_ON);
    AddIf(status, (modemBits & TIOCM_CD) != 0, MS_RLSD_ON);
    return status;
}
