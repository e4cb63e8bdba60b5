/*
 * Finds and runs the handler for a message by walking a chain of static tables. Dispatch starts at
 * the map that the virtual GetMessageMap returns and follows baseMap until CCmdTarget's own empty
 * map ends the chain.
 */
#include "framework/MessageMap.h"

namespace
{
bool Matches(const AFX_MSGMAP_ENTRY& entry, UINT message, UINT code, int id)
{
    if (entry.message != message)
        return false;
    // Code and id count for WM_COMMAND alone; other messages match whatever the caller passes
    // there.
    return message != WM_COMMAND || (entry.code == code && entry.id == id);
}
} // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

bool CCmdTarget::Dispatch(UINT message, UINT code, int id)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->baseMap != nullptr ? map->baseMap() : nullptr)
    {
        // The null handler ends the table, not the message number.
        for (const AFX_MSGMAP_ENTRY* entry = map->entries; entry->handler != nullptr; ++entry)
        {
            if (Matches(*entry, message, code, id))
            {
                entry->handler(this);
                // The first match ends the search, so a base class handler for the same message
                // runs only if the handler calls it.
                return true;
            }
        }
    }
    return false;
}
