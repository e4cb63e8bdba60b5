#include "support/ScopedEnvironment.h"

#include <algorithm>
#include <cstdlib>

ScopedEnvironment::~ScopedEnvironment()
{
    for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it)
    {
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
}

void ScopedEnvironment::Remember(const std::string& name)
{
    const bool known =
        std::any_of(m_Saved.begin(), m_Saved.end(), [&](const auto& row) { return row.first == name; });
    if (known)
        return;
    const char* value = std::getenv(name.c_str());
    m_Saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
}

void ScopedEnvironment::Set(const std::string& name, const std::string& value)
{
    Remember(name);
    setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::Unset(const std::string& name)
{
    Remember(name);
    unsetenv(name.c_str());
}
