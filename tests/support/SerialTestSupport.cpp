/*
 * Opens devices for the serial tests, wraps an overlapped record with its event and measures
 * elapsed milliseconds.
 */
#include "support/SerialTestSupport.h"

HANDLE OpenPortDevice(const std::string& name, DWORD flags)
{
    return CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags, nullptr);
}

OverlappedRecord::OverlappedRecord()
{
    m_Record.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

OverlappedRecord::~OverlappedRecord()
{
    CloseHandle(m_Record.hEvent);
}

bool OverlappedRecord::Signalled(DWORD timeoutMs) const
{
    // A timeout and a failed wait both give false. The event is manual-reset, so a successful wait
    // leaves it set.
    return WaitForSingleObject(m_Record.hEvent, timeoutMs) == WAIT_OBJECT_0;
}

long MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}
