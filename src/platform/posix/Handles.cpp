/*
 * Maps HANDLE values to shared kernel objects in one table guarded by a mutex. InsertHandle
 * assigns a number, LookupHandle returns a reference that keeps the object alive during a call,
 * and CloseHandle takes the entry out before it ends the object's work. An operation that already
 * holds a reference can therefore still be running when Close is called.
 */
#include "platform/Handles.h"

#include "platform/Errors.h"
#include "platform/posix/KernelObject.h"

#include <mutex>
#include <unordered_map>

namespace
{
class HandleTable
{
public:
    HANDLE Insert(std::shared_ptr<KernelObject> object)
    {
        std::lock_guard lock(m_Mutex);
        // The first handle is 0x104, the next 0x108. Counting and inserting under one lock keeps
        // two threads from getting the same number.
        m_Next += 4;
        m_Objects.emplace(m_Next, std::move(object));
        return reinterpret_cast<HANDLE>(m_Next);
    }

    std::shared_ptr<KernelObject> Find(HANDLE handle)
    {
        std::lock_guard lock(m_Mutex);
        auto it = m_Objects.find(reinterpret_cast<std::uintptr_t>(handle));
        return it == m_Objects.end() ? nullptr : it->second;
    }

    std::shared_ptr<KernelObject> Remove(HANDLE handle)
    {
        std::lock_guard lock(m_Mutex);
        auto it = m_Objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == m_Objects.end())
            return nullptr;
        auto object = std::move(it->second);
        m_Objects.erase(it);
        return object;
    }

private:
    std::mutex m_Mutex;
    // Handle numbers start above the small values that would look like NULL or flags, and are
    // never reused, so a stale handle never reaches a newer object.
    std::uintptr_t m_Next = 0x100;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> m_Objects;
};

HandleTable& Table()
{
    // Never destroyed: objects may be closed by other static destructors at program end.
    static auto* table = new HandleTable;
    return *table;
}
} // namespace

bool KernelObject::IsClosed() const
{
    return m_Closed.load(std::memory_order_acquire);
}

BOOL KernelObject::Read(void*, DWORD, DWORD*, OVERLAPPED*)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

BOOL KernelObject::Write(const void*, DWORD, DWORD*, OVERLAPPED*)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

HANDLE InsertHandle(std::shared_ptr<KernelObject> object)
{
    return Table().Insert(std::move(object));
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle)
{
    auto object = Table().Find(handle);
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

BOOL CloseHandle(HANDLE handle)
{
    auto object = Table().Remove(handle);
    if (!object)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The entry is already gone, so of two concurrent closes only one gets here. The flag is set
    // before Close, so a waiter that Close wakes finds IsClosed true.
    object->m_Closed.store(true, std::memory_order_release);
    object->Close();
    return TRUE;
}
