/*
 * A registry tree is kept in memory, each key owning its values and child keys. Paths are resolved
 * one component at a time by recursion: Key() creates what is missing, while Find() only looks.
 * Names compare without regard to case, and the typed setters all store raw bytes through
 * SetValue().
 */
#include "platform/posix/registry/RegistryKey.h"

#include "platform/Registry.h"

#include <strings.h>

namespace
{
bool SameName(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The first component of a backslash-separated path, and what follows it.
std::pair<std::string, std::string> SplitFirst(const std::string& path)
{
    // "Hardware\DeviceMap\SerialComm" gives "Hardware" and "DeviceMap\SerialComm".
    const auto separator = path.find('\\');
    if (separator == std::string::npos)
        return {path, ""};
    return {path.substr(0, separator), path.substr(separator + 1)};
}
} // namespace

RegistryKey::RegistryKey(std::string name) : m_Name(std::move(name)) {}

RegistryKey::RegistryKey(const RegistryKey& other) : m_Name(other.m_Name), m_Values(other.m_Values)
{
    // Children are held by unique pointers, so each is copied recursively and the two trees share
    // nothing.
    for (const auto& key : other.m_Keys)
        m_Keys.push_back(std::make_unique<RegistryKey>(*key));
}

RegistryKey& RegistryKey::operator=(const RegistryKey& other)
{
    if (this != &other)
    {
        // The full copy is made before anything is replaced, so other may even be a key inside
        // this tree, and a failed copy leaves this key unchanged.
        RegistryKey copy(other);
        m_Name = std::move(copy.m_Name);
        m_Values = std::move(copy.m_Values);
        m_Keys = std::move(copy.m_Keys);
    }
    return *this;
}

RegistryKey* RegistryKey::FindChild(const std::string& name) const
{
    for (const auto& key : m_Keys)
    {
        if (SameName(key->m_Name, name))
            return key.get();
    }
    return nullptr;
}

RegistryKey& RegistryKey::Key(const std::string& path)
{
    const auto [first, rest] = SplitFirst(path);
    // Empty components are skipped, so leading, doubled and trailing backslashes do not matter,
    // and an empty path means this key.
    if (first.empty())
        return rest.empty() ? *this : Key(rest);
    RegistryKey* child = FindChild(first);
    if (child == nullptr)
    {
        // The key lives on the heap, so references returned earlier stay valid when m_Keys grows.
        m_Keys.push_back(std::make_unique<RegistryKey>(first));
        child = m_Keys.back().get();
    }
    return rest.empty() ? *child : child->Key(rest);
}

const RegistryKey* RegistryKey::Find(const std::string& path) const
{
    const auto [first, rest] = SplitFirst(path);
    if (first.empty())
        return rest.empty() ? this : Find(rest);
    const RegistryKey* child = FindChild(first);
    if (child == nullptr)
        return nullptr;
    return rest.empty() ? child : child->Find(rest);
}

RegistryKey& RegistryKey::SetValue(const std::string& name, DWORD type, const std::string& data)
{
    for (auto& value : m_Values)
    {
        // An existing value is overwritten in place and keeps the spelling of its first name.
        // Value names are not split, so they may contain backslashes.
        if (SameName(value.Name, name))
        {
            value.Type = type;
            value.Data = data;
            return *this;
        }
    }
    m_Values.push_back({name, type, data});
    return *this;
}

RegistryKey& RegistryKey::SetString(const std::string& name, const std::string& text)
{
    return SetValue(name, REG_SZ, text);
}

RegistryKey& RegistryKey::SetBinary(const std::string& name, const std::string& bytes)
{
    return SetValue(name, REG_BINARY, bytes);
}

RegistryKey& RegistryKey::SetDword(const std::string& name, DWORD value)
{
    std::string bytes(4, '\0');
    // The lowest byte goes first, whatever the machine's byte order: 0x12345678 is stored as 78 56
    // 34 12.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return SetValue(name, REG_DWORD, bytes);
}

const RegistryValue* RegistryKey::FindValue(const std::string& name) const
{
    for (const auto& value : m_Values)
    {
        // The pointer refers into m_Values, so adding a value to this key can invalidate it.
        if (SameName(value.Name, name))
            return &value;
    }
    return nullptr;
}
