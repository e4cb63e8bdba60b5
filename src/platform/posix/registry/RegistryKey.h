#pragma once
// A registry key with its values and subkeys, as the registry functions read it.

#include "platform/Win32Types.h"

#include <memory>
#include <string>
#include <vector>

struct RegistryValue
{
    std::string Name;
    DWORD Type;
    std::string Data; // the raw bytes; a REG_SZ holds its text without the NUL
};

class RegistryKey
{
public:
    explicit RegistryKey(std::string name = "");
    RegistryKey(const RegistryKey& other);
    RegistryKey& operator=(const RegistryKey& other);

    const std::string& Name() const { return m_Name; }

    // The key at the backslash-separated path below this one, made where missing.
    RegistryKey& Key(const std::string& path);
    // The key at the path, or null; names compared without regard to case.
    const RegistryKey* Find(const std::string& path) const;

    // Sets (or replaces) a value; the order of first setting is the order of enumeration.
    RegistryKey& SetValue(const std::string& name, DWORD type, const std::string& data);
    RegistryKey& SetString(const std::string& name, const std::string& text);
    RegistryKey& SetBinary(const std::string& name, const std::string& bytes);
    RegistryKey& SetDword(const std::string& name, DWORD value);

    const RegistryValue* FindValue(const std::string& name) const;
    const std::vector<RegistryValue>& Values() const { return m_Values; }
    std::size_t KeyCount() const { return m_Keys.size(); }
    const RegistryKey& KeyAt(std::size_t index) const { return *m_Keys[index]; }

private:
    RegistryKey* FindChild(const std::string& name) const;

    std::string m_Name;
    std::vector<RegistryValue> m_Values;
    std::vector<std::unique_ptr<RegistryKey>> m_Keys;
};
