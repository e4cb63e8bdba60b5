#pragma once
// The test-only bridge between Wine's serial layer and Windows' (Wine 8.0 as Debian 12 ships it,
// a COM port that is a pseudo-terminal linked as $WINEPREFIX/dosdevices/comN). It is linked only
// into the test variants of eprom-burner-cli.exe and eprom-burner.exe (build/windows/wine-test/)
// and into the suites run under Wine: the linker sends the program's calls of the functions below
// here (--wrap of their import slots, see tests/windows/CMakeLists.txt), which call Wine's own and
// mend the answer. The released executables contain none of it.
//
// Each difference, as tests/windows/wine_serial_probe.cpp measures it (scripts/run-windows-tests
// prints its lines); "Windows" is what the port code relies on and the Linux platform does:
//
// 1. GetCommModemStatus fails with ERROR_NOT_SUPPORTED (50): the pty has no modem lines.
//    Windows on a port without them, and the Linux platform on a pty, report all lines off.
//    Bridged: TRUE with status 0.
// 2. An overlapped WaitCommEvent fails with ERROR_NOT_SUPPORTED (50) at once, and writes into the
//    OVERLAPPED all the same (Internal STATUS_NOT_SUPPORTED, 0xC00000BB, where a pending wait
//    needs STATUS_PENDING; without the bridge the port's line handler then reads that).
//    Windows (and the Linux platform on a pty) leave it pending until SetCommMask, which completes
//    it with the mask 0, or until the handle is closed. Bridged: the first wait on a port is tried
//    on an OVERLAPPED that the bridge keeps while the port is open; when it is refused so, every wait on that
//    port is kept pending here and completed by SetCommMask (mask 0) or CloseHandle
//    (ERROR_OPERATION_ABORTED), setting the caller's event.
// 3. An overlapped read that ends by its total time-out with 0 bytes completes with ERROR_TIMEOUT
//    (1460) in GetOverlappedResult. Windows gives TRUE and 0 bytes. Bridged: TRUE, the count kept.
// 4. PurgeComm(PURGE_RXABORT) leaves a pending overlapped read pending (measured: its event stays
//    unset for a second). Windows ends it with ERROR_OPERATION_ABORTED. Bridged: the pending read
//    is cancelled with CancelIoEx, which Wine ends with ERROR_OPERATION_ABORTED.
// 5. A second CreateFileA of an open COM port succeeds. Windows refuses it with
//    ERROR_ACCESS_DENIED (5), in this process and in any other. Bridged: a named mutex per port
//    name, held while the port is open, refuses the second open with ERROR_ACCESS_DENIED.
// Measured and left alone: EscapeCommFunction(SETDTR) fails with ERROR_NOT_SUPPORTED, but nothing
// calls it (SetCommConfig with DTR_CONTROL_ENABLE succeeds); modem line changes and line errors
// cannot be produced on a pty at all, so the line events of a real port are not tried under Wine.
