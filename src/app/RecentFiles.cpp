/*
 * Keeps a newest-first list of paths in memory and writes back just the entries that differ from
 * the settings. Load fills the list and a snapshot of the stored entries, Use reorders the list
 * alone, and Store compares the two, writes the differences and renews the snapshot. Load has to
 * come first, or Store would take the section for empty.
 */
#include "app/RecentFiles.h"

#include "support/c_Ini.h"

#include <algorithm>

namespace
{
constexpr const char* SECTION = "Window";

CString KeyOf(std::size_t index)
{
    return CString("Recent" + std::to_string(index + 1));
}
} // namespace

void RecentFiles::Load(c_Ini& ini, const CString& fileInUse, bool fileInUseExists)
{
    m_Stored.clear();
    CString value;
    for (std::size_t index = 0; index < kMost && ini.ReadIniData(SECTION, KeyOf(index), &value); ++index)
    {
        if (!value.IsEmpty())
            m_Stored.push_back(value.Str());
    }
    m_Files = m_Stored;
    // The fallback goes into m_Files alone, so Store can still tell that the section held no list.
    if (m_Files.empty() && fileInUseExists)
        m_Files.push_back(fileInUse.Str());
}

bool RecentFiles::Use(const CString& path)
{
    if (path.IsEmpty() || (!m_Files.empty() && m_Files.front() == path.Str()))
        return false;
    std::erase(m_Files, std::string(path.Str()));
    m_Files.insert(m_Files.begin(), path.Str());
    if (m_Files.size() > kMost)
        m_Files.resize(kMost);
    return true;
}

void RecentFiles::Store(c_Ini& ini, const CString& fileInUse)
{
    if (m_Files == m_Stored)
        return;
    const bool onlyTheFileInUse = m_Files.size() == 1 && m_Files.front() == fileInUse.Str();
    if (m_Stored.empty() && (m_Files.empty() || onlyTheFileInUse))
        return;
    // A key new to the section goes right behind its header: the last one first keeps them in order.
    for (std::size_t index = m_Files.size(); index-- > 0;)
    {
        if (index >= m_Stored.size() || m_Stored[index] != m_Files[index])
            ini.WriteIniData(SECTION, KeyOf(index), m_Files[index].c_str());
    }
    m_Stored = m_Files;
}
