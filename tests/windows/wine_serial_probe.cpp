// Measures, on a COM port whose other end stays silent (a pseudo-terminal under Wine), each call in
// which Wine's serial layer differs from Windows; WineSerialCompat.h lists what it found. Prints
// one line a call: "NAME: ok=B error=N [detail]". Run by scripts/run-windows-tests.

#include <windows.h>

#include <cstdio>

namespace
{
void Report(const char* name, BOOL ok, const char* detail = "")
{
    std::printf("%s: ok=%d error=%lu %s\n", name, ok ? 1 : 0, ok ? 0UL : GetLastError(), detail);
}

HANDLE Open(const char* path)
{
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                       nullptr);
}

// A read of one byte that nothing answers, ending by its total time-out of 100 ms.
void ProbeTimedOutRead(HANDLE port)
{
    COMMTIMEOUTS timeouts = {0, 0, 100, 0, 0};
    SetCommTimeouts(port, &timeouts);
    OVERLAPPED overlapped = {};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    char byte = 0;
    DWORD count = 0;
    if (!ReadFile(port, &byte, 1, &count, &overlapped) && GetLastError() == ERROR_IO_PENDING)
        WaitForSingleObject(overlapped.hEvent, 5000);
    const BOOL ok = GetOverlappedResult(port, &overlapped, &count, FALSE);
    char detail[64];
    std::snprintf(detail, sizeof detail, "count=%lu", count);
    Report("GetOverlappedResult(timed-out read)", ok, detail);
    CloseHandle(overlapped.hEvent);
}

// A read without time-outs, then PurgeComm(PURGE_RXABORT): does the read end?
void ProbePurgeAbort(HANDLE port)
{
    COMMTIMEOUTS timeouts = {};
    SetCommTimeouts(port, &timeouts);
    OVERLAPPED overlapped = {};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    char byte = 0;
    DWORD count = 0;
    ReadFile(port, &byte, 1, &count, &overlapped);
    Report("PurgeComm(PURGE_RXABORT)", PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR));
    const DWORD wait = WaitForSingleObject(overlapped.hEvent, 1000);
    std::printf("read after PurgeComm: %s\n", wait == WAIT_OBJECT_0 ? "ended" : "still pending");
    CancelIo(port);
    WaitForSingleObject(overlapped.hEvent, 1000);
    CloseHandle(overlapped.hEvent);
}
} // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "\\\\.\\COM5";
    const HANDLE port = Open(path);
    if (port == INVALID_HANDLE_VALUE)
    {
        Report("CreateFileA", FALSE);
        return 2;
    }
    const HANDLE second = Open(path);
    Report("CreateFileA(second open)", second != INVALID_HANDLE_VALUE);
    if (second != INVALID_HANDLE_VALUE)
        CloseHandle(second);

    DWORD status = 0;
    Report("GetCommModemStatus", GetCommModemStatus(port, &status));
    Report("EscapeCommFunction(SETDTR)", EscapeCommFunction(port, SETDTR));

    COMMCONFIG config = {};
    DWORD size = sizeof config;
    Report("GetCommConfig", GetCommConfig(port, &config, &size));
    config.dcb.fDtrControl = DTR_CONTROL_ENABLE;
    Report("SetCommConfig(DTR_CONTROL_ENABLE)", SetCommConfig(port, &config, size));
    config.dcb.fDtrControl = DTR_CONTROL_DISABLE;
    Report("SetCommConfig(DTR_CONTROL_DISABLE)", SetCommConfig(port, &config, size));

    Report("SetCommMask", SetCommMask(port, EV_CTS | EV_DSR | EV_ERR));
    OVERLAPPED lineOverlapped = {};
    lineOverlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD mask = 0;
    Report("WaitCommEvent(overlapped)", WaitCommEvent(port, &mask, &lineOverlapped));
    Sleep(100);
    std::printf("the refused WaitCommEvent's OVERLAPPED: Internal 0x%lx\n",
                static_cast<unsigned long>(lineOverlapped.Internal));
    CloseHandle(lineOverlapped.hEvent);

    ProbeTimedOutRead(port);
    ProbePurgeAbort(port);
    CloseHandle(port);
    return 0;
}
