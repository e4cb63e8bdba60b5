#pragma once
// What tests of serial devices share: opening one as the port does, an OVERLAPPED with its own
// event, and the time since a moment.

#include "platform/Win32.h"

#include <chrono>
#include <string>

// CreateFileA as the port calls it: read and write, exclusive, existing, overlapped unless flags say.
HANDLE OpenPortDevice(const std::string& name, DWORD flags = FILE_FLAG_OVERLAPPED);

// An OVERLAPPED record with a manual-reset event of its own.
class OverlappedRecord
{
public:
    OverlappedRecord();
    ~OverlappedRecord();
    OverlappedRecord(const OverlappedRecord&) = delete;
    OverlappedRecord& operator=(const OverlappedRecord&) = delete;

    OVERLAPPED* Get() { return &m_Record; }
    const OVERLAPPED& Record() const { return m_Record; }
    // True when the event is (or becomes) set within timeoutMs.
    bool Signalled(DWORD timeoutMs = 5000) const;

private:
    OVERLAPPED m_Record{};
};

long MillisecondsSince(std::chrono::steady_clock::time_point start);
