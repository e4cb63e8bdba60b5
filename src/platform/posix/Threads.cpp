/*
 * Threads are run behind handles that become signalled when the start routine returns. The handle
 * table and the running thread share ownership of one object, which holds the std::thread and its
 * end flag. Whoever lets go of the object joins an ended thread and detaches a running one.
 */
#include "platform/Threads.h"

#include "platform/Errors.h"
#include "platform/Extensions.h"
#include "platform/posix/KernelObject.h"
#include "platform/posix/SignalObject.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace
{
class ThreadObject : public SignalObject
{
public:
    // The running thread keeps its object alive, so its handle may be closed at any time.
    static void Start(const std::shared_ptr<ThreadObject>& self, ThreadStartRoutine start, void* argument)
    {
        self->m_Thread = std::thread(
            [self, start, argument]
            {
                start(argument);
                // The flag is set before the signal, so a waiter that wakes and closes the handle
                // finds the thread ended and joins it.
                self->m_Ended.store(true, std::memory_order_release);
                self->Signal();
            });
    }

    ~ThreadObject() override { Release(); }

    // There is no way to kill a thread: closing its handle only lets it go; an ended one is joined.
    void Close() override { Release(); }

    bool IsCurrent() const { return m_Thread.get_id() == std::this_thread::get_id(); }

private:
    void Release()
    {
        if (!m_Thread.joinable())
            return;
        // The thread itself may drop the last reference and run the destructor, and a thread
        // cannot join itself, so it detaches.
        if (m_Ended.load(std::memory_order_acquire) && !IsCurrent())
            m_Thread.join();
        else
            m_Thread.detach();
    }

    std::thread m_Thread;
    std::atomic<bool> m_Ended{false};
};
} // namespace

std::uintptr_t _beginthreadex(void*, unsigned, ThreadStartRoutine start, void* argument, unsigned initFlag,
                              unsigned* threadId)
{
    if (start == nullptr || initFlag != 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto thread = std::make_shared<ThreadObject>();
    if (!thread->IsValid())
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    HANDLE handle = InsertHandle(thread);
    try
    {
        // The handle is already in the table here, so a failed start has to close it again.
        ThreadObject::Start(thread, start, argument);
    }
    catch (const std::system_error&)
    {
        CloseHandle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // The thread id is the handle's value cut to unsigned, not a system thread id.
    if (threadId != nullptr)
        *threadId = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(handle));
    return reinterpret_cast<std::uintptr_t>(handle);
}

bool IsCurrentThread(HANDLE handle)
{
    auto thread = LookupHandleAs<ThreadObject>(handle);
    return thread && thread->IsCurrent();
}
