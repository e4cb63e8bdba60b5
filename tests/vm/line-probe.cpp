// The line-status observation of the platform on a real driver, from outside the system code:
// opens a port as the program does, waits for its comm events and prints one line for each, with
// the modem lines read right after. The system's trace shows no DSR or DCD change (that is the
// trace's rule), so the guest checks the changes here.
//
//   line-probe PORT SECONDS     prints "ready", then "event NAMES; lines NAMES" per event, and
//                               ends after SECONDS

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Handles.h"
#include "platform/Serial.h"
#include "platform/Synchronization.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
struct Name
{
    DWORD bit;
    const char* name;
};

constexpr Name EVENTS[] = {{EV_CTS, "CTS"},   {EV_DSR, "DSR"},     {EV_RLSD, "DCD"},
                           {EV_RING, "RING"}, {EV_BREAK, "BREAK"}, {EV_ERR, "ERR"}};
constexpr Name LINES[] = {{MS_CTS_ON, "CTS"}, {MS_DSR_ON, "DSR"}, {MS_RLSD_ON, "DCD"}, {MS_RING_ON, "RING"}};

template <std::size_t N> std::string Names(DWORD bits, const Name (&names)[N])
{
    std::string text;
    for (const Name& name : names)
    {
        if ((bits & name.bit) == 0)
            continue;
        if (!text.empty())
            text += ' ';
        text += name.name;
    }
    return text.empty() ? "none" : text;
}

int Fail(const char* what)
{
    std::printf("failed %s: error %lu\n", what, static_cast<unsigned long>(GetLastError()));
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fputs("usage: line-probe PORT SECONDS\n", stderr);
        return 64;
    }
    const std::string path = std::string("\\\\.\\") + argv[1];
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    const HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return Fail("CreateFileA");
    if (!SetCommMask(port, EV_CTS | EV_DSR | EV_RLSD | EV_RING | EV_BREAK | EV_ERR))
        return Fail("SetCommMask");
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::printf("ready\n");
    std::fflush(stdout);
    while (std::chrono::steady_clock::now() < end)
    {
        DWORD events = 0;
        if (!WaitCommEvent(port, &events, &overlapped))
        {
            if (GetLastError() != ERROR_IO_PENDING)
                return Fail("WaitCommEvent");
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (WaitForSingleObject(overlapped.hEvent, static_cast<DWORD>(std::max<long long>(
                                                           left.count(), 0))) != WAIT_OBJECT_0)
                break;
            DWORD unused = 0;
            if (!GetOverlappedResult(port, &overlapped, &unused, FALSE))
                return Fail("GetOverlappedResult");
        }
        DWORD lines = 0;
        if (!GetCommModemStatus(port, &lines))
            return Fail("GetCommModemStatus");
        std::printf("event %s; lines %s\n", Names(events, EVENTS).c_str(), Names(lines, LINES).c_str());
        std::fflush(stdout);
    }
    CloseHandle(overlapped.hEvent);
    CloseHandle(port);
    return 0;
}
