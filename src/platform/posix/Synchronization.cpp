/*
 * Events and waits are built on eventfd counters: a non-zero counter makes the descriptor
 * readable, and that is the signalled state. Setting and resetting an event looks the handle up
 * and writes or drains its counter. A wait collects the descriptors of its handles and polls them
 * for input without reading, so waiting changes no object's state. The single-object wait is the
 * same wait with a count of one.
 */
#include "platform/Synchronization.h"

#include "platform/Errors.h"
#include "platform/Time.h"
#include "platform/posix/ErrnoErrors.h"
#include "platform/posix/KernelObject.h"
#include "platform/posix/SignalObject.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

// The counter starts at 0, so a new object is not signalled. Creation can fail, which callers
// learn from IsValid().
SignalObject::SignalObject() : m_Descriptor(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

bool SignalObject::Signal()
{
    const std::uint64_t one = 1;
    // The count is never consumed by a wait, so one call releases present and later waiters until
    // Unsignal().
    return write(m_Descriptor.Get(), &one, sizeof one) == sizeof one;
}

bool SignalObject::Unsignal()
{
    std::uint64_t value;
    // The counter is 0 already when the read would block: that is a reset event too.
    return read(m_Descriptor.Get(), &value, sizeof value) == sizeof value || errno == EAGAIN;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR)
{
    // Auto-reset events are refused, because a wait here does not reset what it waited for.
    if (!manualReset)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto event = std::make_shared<SignalObject>();
    if (!event->IsValid())
    {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    if (initialState)
        event->Signal();
    return InsertHandle(std::move(event));
}

namespace
{
BOOL ChangeEvent(HANDLE handle, bool signal)
{
    auto event = LookupHandleAs<SignalObject>(handle);
    if (!event)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(signal ? event->Signal() : event->Unsignal()))
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

int PollTimeout(DWORD milliseconds, DWORD startTick)
{
    if (milliseconds == INFINITE)
        return -1;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32.
    const DWORD elapsed = GetTickCount() - startTick;
    return elapsed >= milliseconds ? 0 : static_cast<int>(milliseconds - elapsed);
}
} // namespace

BOOL SetEvent(HANDLE event)
{
    return ChangeEvent(event, true);
}

BOOL ResetEvent(HANDLE event)
{
    return ChangeEvent(event, false);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr || waitAll)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<KernelObject>> objects;
    std::vector<pollfd> descriptors;
    for (DWORD i = 0; i < count; ++i)
    {
        auto object = LookupHandle(handles[i]);
        if (!object || object->WaitDescriptor() < 0)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        descriptors.push_back({object->WaitDescriptor(), POLLIN, 0});
        // Holding the shared pointers keeps the objects alive while poll uses their descriptors.
        objects.push_back(std::move(object));
    }
    const DWORD start = GetTickCount();
    for (;;)
    {
        // The remaining time is worked out again each round, so interruptions by signals do not
        // lengthen the wait.
        const int ready = poll(descriptors.data(), descriptors.size(), PollTimeout(milliseconds, start));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
        {
            SetLastErrorFromErrno(errno);
            return WAIT_FAILED;
        }
        if (ready == 0)
            return WAIT_TIMEOUT;
        for (const auto& object : objects)
        {
            // One closed object fails the whole wait, even if another is signalled.
            if (object->IsClosed())
            {
                SetLastError(ERROR_INVALID_HANDLE);
                return WAIT_FAILED;
            }
        }
        for (DWORD i = 0; i < count; ++i)
        {
            // The lowest signalled index wins. Any event bit counts, so an error or hang-up on a
            // descriptor also ends the wait.
            if (descriptors[i].revents != 0)
                return WAIT_OBJECT_0 + i;
        }
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}
