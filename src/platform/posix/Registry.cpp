/*
 * Answers the Windows registry calls for reading, from the tree that CurrentMachineRegistry
 * supplies. RegOpenKeyExA resolves a subkey and enters it into a table of open keys; the
 * enumerating and querying calls find the key by its handle and copy names and data into the
 * caller's buffers, until RegCloseKey drops the entry. Errors are returned directly and the
 * thread's last error is not touched.
 */
#include "platform/Registry.h"

#include "platform/posix/registry/InstalledRegistry.h"

#include <cstring>
#include <map>
#include <mutex>

namespace
{
// An open key keeps the tree it was opened in alive.
struct OpenKey
{
    std::shared_ptr<const RegistryKey> Tree;
    // Points into Tree and owns nothing, so the two must be copied and kept together.
    const RegistryKey* Key;
};

class KeyTable
{
public:
    HKEY Insert(OpenKey key)
    {
        std::lock_guard lock(m_Mutex);
        m_Next += 4;
        m_Keys.emplace(m_Next, std::move(key));
        return reinterpret_cast<HKEY>(m_Next);
    }

    bool Find(HKEY handle, OpenKey& key)
    {
        // The predefined key has no table entry and asks for the current tree at each use, while
        // keys opened earlier stay with the tree they came from.
        if (handle == HKEY_LOCAL_MACHINE)
        {
            auto tree = CurrentMachineRegistry();
            key = OpenKey{tree, tree.get()};
            return true;
        }
        std::lock_guard lock(m_Mutex);
        const auto found = m_Keys.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found == m_Keys.end())
            return false;
        key = found->second;
        return true;
    }

    bool Remove(HKEY handle)
    {
        std::lock_guard lock(m_Mutex);
        return m_Keys.erase(reinterpret_cast<std::uintptr_t>(handle)) == 1;
    }

private:
    std::mutex m_Mutex;
    // Counted up before use, so the first handle is 0x10004; numbers are not handed out again
    // after a close.
    std::uintptr_t m_Next = 0x10000;
    std::map<std::uintptr_t, OpenKey> m_Keys;
};

KeyTable& Keys()
{
    // Never destroyed, so a key closed by a static destructor at program end still finds the
    // table.
    static auto* keys = new KeyTable;
    return *keys;
}

// Rights beyond reading, and the view flags that only choose a 32- or 64-bit view.
constexpr REGSAM allowedAccess = KEY_READ | 0x0300;

bool IsText(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// The data as the caller receives it: texts with their NUL.
LONG CopyData(const RegistryValue& value, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    // A buffer without its size cannot be checked, so it is refused before anything is written.
    if (data != nullptr && dataSize == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (type != nullptr)
        *type = value.Type;
    // Stored texts lack the NUL, so one byte is added for it: "abc" as REG_SZ needs 4 bytes, three
    // bytes of binary data need 3.
    const DWORD needed = static_cast<DWORD>(value.Data.size() + (IsText(value.Type) ? 1 : 0));
    // With neither buffer nor size the caller wanted only the type, or to know that the value
    // exists.
    if (dataSize == nullptr)
        return ERROR_SUCCESS;
    // A buffer that is too small stays untouched and the caller learns the needed size. A null
    // buffer is a question for the size and succeeds.
    if (data != nullptr && *dataSize < needed)
    {
        *dataSize = needed;
        return ERROR_MORE_DATA;
    }
    if (data != nullptr)
    {
        std::memcpy(data, value.Data.data(), value.Data.size());
        if (IsText(value.Type))
            data[value.Data.size()] = 0;
    }
    *dataSize = needed;
    return ERROR_SUCCESS;
}

// Copies name with its NUL into a buffer of size characters.
LONG CopyName(const std::string& name, LPSTR buffer, DWORD size)
{
    if (buffer == nullptr)
        return ERROR_INVALID_PARAMETER;
    // The NUL needs room too: a name of 4 characters fits from size 5 on.
    if (size <= name.size())
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return ERROR_SUCCESS;
}
} // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, REGSAM access, PHKEY result)
{
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    // A request for any right beyond these fails at the open, so no handle is ever given out for
    // writing.
    if ((access & ~allowedAccess) != 0)
        return ERROR_ACCESS_DENIED;
    OpenKey base;
    if (!Keys().Find(key, base))
        return ERROR_INVALID_HANDLE;
    const RegistryKey* found = base.Key->Find(subKey == nullptr ? "" : subKey);
    if (found == nullptr)
        return ERROR_FILE_NOT_FOUND;
    *result = Keys().Insert(OpenKey{base.Tree, found});
    return ERROR_SUCCESS;
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD /*reserved*/, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize)
{
    OpenKey open;
    if (!Keys().Find(key, open))
        return ERROR_INVALID_HANDLE;
    if (nameSize == nullptr)
        return ERROR_INVALID_PARAMETER;
    const auto& values = open.Key->Values();
    // Callers count up from 0 until this result ends the loop.
    if (index >= values.size())
        return ERROR_NO_MORE_ITEMS;
    const RegistryValue& value = values[index];
    // The size goes in as the buffer's room and comes out as the length without the NUL. If the
    // name does not fit, it stays unchanged and the data is not copied.
    const LONG named = CopyName(value.Name, name, *nameSize);
    if (named != ERROR_SUCCESS)
        return named;
    *nameSize = static_cast<DWORD>(value.Name.size());
    return CopyData(value, type, data, dataSize);
}

// The size comes by value here, so a caller is not told the length of a name that did not fit.
LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize)
{
    OpenKey open;
    if (!Keys().Find(key, open))
        return ERROR_INVALID_HANDLE;
    if (index >= open.Key->KeyCount())
        return ERROR_NO_MORE_ITEMS;
    return CopyName(open.Key->KeyAt(index).Name(), name, nameSize);
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize)
{
    OpenKey open;
    if (!Keys().Find(key, open))
        return ERROR_INVALID_HANDLE;
    const RegistryValue* value = open.Key->FindValue(valueName == nullptr ? "" : valueName);
    if (value == nullptr)
        return ERROR_FILE_NOT_FOUND;
    return CopyData(*value, type, data, dataSize);
}

LONG RegCloseKey(HKEY key)
{
    // The predefined key was never entered, so closing it succeeds without effect; closing another
    // key twice gives ERROR_INVALID_HANDLE.
    if (key == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    return Keys().Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
