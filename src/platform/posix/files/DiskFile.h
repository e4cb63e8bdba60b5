#pragma once
// An open disk file behind a HANDLE: synchronous reads and writes on its descriptor.

#include "platform/Handles.h"
#include "platform/posix/KernelObject.h"
#include "platform/posix/files/ShareTable.h"
#include "platform/termios/UniqueDescriptor.h"

class DiskFile : public KernelObject
{
public:
    // Takes the descriptor over; the holder is already entered in the share table.
    DiskFile(UniqueDescriptor descriptor, const ShareTable::Holder& holder)
        : m_Descriptor(std::move(descriptor)), m_Holder(holder)
    {
    }
    ~DiskFile() override;

    void Close() override;
    // Reads until count bytes or the end of the file. overlapped must be null.
    BOOL Read(void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped) override;
    // Writes all bytes or fails with *done telling how many were written. overlapped must be null.
    BOOL Write(const void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped) override;

    int Descriptor() const { return m_Descriptor.Get(); }

private:
    template <class Step>
    BOOL Transfer(DWORD neededAccess, DWORD count, DWORD* done, OVERLAPPED* overlapped, Step step);

    UniqueDescriptor m_Descriptor;
    ShareTable::Holder m_Holder;
};
