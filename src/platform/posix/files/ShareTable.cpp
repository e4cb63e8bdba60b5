/*
 * Share rules between this process's open files are kept in one list under a mutex. Entering a
 * holder compares it with the others of the same file and adds it only if all agree, in one locked
 * step. A successful entry must later be matched by one leave with the same values.
 */
#include "platform/posix/files/ShareTable.h"

#include <algorithm>

namespace
{
// True when the sharer's share mode lets another handle have access.
bool Allows(const ShareTable::Holder& sharer, DWORD access)
{
    return ((access & GENERIC_READ) == 0 || (sharer.share & FILE_SHARE_READ) != 0) &&
           ((access & GENERIC_WRITE) == 0 || (sharer.share & FILE_SHARE_WRITE) != 0);
}

bool Compatible(const ShareTable::Holder& a, const ShareTable::Holder& b)
{
    // Both directions must hold: a reader sharing only reads conflicts with a writer, even if that
    // writer shares everything.
    return Allows(a, b.access) && Allows(b, a.access);
}
} // namespace

bool ShareTable::Enter(const Holder& holder)
{
    std::lock_guard lock(m_Mutex);
    for (const Holder& other : m_Holders)
    {
        if (other.file == holder.file && !Compatible(holder, other))
            return false;
    }
    m_Holders.push_back(holder);
    return true;
}

void ShareTable::Leave(const Holder& holder)
{
    std::lock_guard lock(m_Mutex);
    auto it = std::find_if(m_Holders.begin(), m_Holders.end(),
                           [&](const Holder& other) {
                               return other.file == holder.file && other.access == holder.access &&
                                      other.share == holder.share;
                           });
    // Holders with equal values are interchangeable, so erasing the first one found is enough. An
    // unknown holder changes nothing.
    if (it != m_Holders.end())
        m_Holders.erase(it);
}

bool ShareTable::BlocksDelete(FileIdentity file)
{
    std::lock_guard lock(m_Mutex);
    // One holder without FILE_SHARE_DELETE is enough to block, whatever its access.
    return std::any_of(m_Holders.begin(), m_Holders.end(),
                       [&](const Holder& other)
                       { return other.file == file && (other.share & FILE_SHARE_DELETE) == 0; });
}

ShareTable& Shares()
{
    // Never destroyed: handles may be closed by static destructors at program end.
    static auto* table = new ShareTable;
    return *table;
}
