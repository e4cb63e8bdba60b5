/*
 * Carries an operation's state from the thread that completes it to the one that asks.
 * StartOverlapped must come before the operation can complete; CompleteOverlapped then ends the
 * pending state, and ResultOfOverlapped turns status and count into a return value and last error.
 * The blocking helpers run the same sequence on a private event.
 */
#include "platform/posix/serial/OverlappedCompletion.h"

#include "platform/Errors.h"
#include "platform/Synchronization.h"

#include <atomic>

namespace
{
std::atomic_ref<ULONG_PTR> Status(OVERLAPPED& overlapped)
{
    return std::atomic_ref<ULONG_PTR>(overlapped.Internal);
}
} // namespace

void StartOverlapped(OVERLAPPED& overlapped)
{
    overlapped.InternalHigh = 0;
    Status(overlapped).store(STATUS_PENDING, std::memory_order_release);
    if (overlapped.hEvent != nullptr)
        ResetEvent(overlapped.hEvent);
}

void CompleteOverlapped(OVERLAPPED& overlapped, DWORD error, DWORD count)
{
    // Copied first: once the status is no longer pending, a polling owner may reuse or free the
    // OVERLAPPED.
    const HANDLE event = overlapped.hEvent;
    overlapped.InternalHigh = count;
    Status(overlapped).store(error, std::memory_order_release);
    if (event != nullptr)
        SetEvent(event);
}

bool IsOverlappedPending(const OVERLAPPED& overlapped)
{
    return Status(const_cast<OVERLAPPED&>(overlapped)).load(std::memory_order_acquire) == STATUS_PENDING;
}

BOOL ResultOfOverlapped(OVERLAPPED& overlapped, DWORD* transferred, BOOL wait)
{
    if (IsOverlappedPending(overlapped))
    {
        if (!wait)
        {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        // Without an event there is nothing to wait on, so a pending operation fails here.
        if (overlapped.hEvent == nullptr || WaitForSingleObject(overlapped.hEvent, INFINITE) != WAIT_OBJECT_0)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    const auto status = static_cast<DWORD>(Status(overlapped).load(std::memory_order_acquire));
    // The count is handed out for failed operations too, such as a read aborted halfway.
    if (transferred != nullptr)
        *transferred = static_cast<DWORD>(overlapped.InternalHigh);
    if (status != ERROR_SUCCESS)
    {
        SetLastError(status);
        return FALSE;
    }
    return TRUE;
}

BOOL AwaitBlocking(OVERLAPPED& overlapped, BOOL started, DWORD* transferred)
{
    // FALSE with ERROR_IO_PENDING means the operation is running; with another error it never
    // started, and that error stays for the caller.
    if (!started && GetLastError() != ERROR_IO_PENDING)
        return FALSE;
    return ResultOfOverlapped(overlapped, transferred, TRUE);
}

HANDLE CreateBlockingEvent()
{
    return CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

void CloseBlockingEvent(HANDLE event)
{
    CloseHandle(event);
}
