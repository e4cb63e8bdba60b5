#pragma once
// The files used last for an action, newest first and each once, kept in the settings file's
// [Window] section as Recent1 to Recent8. The section is written only once the list holds a file
// besides the one File= keeps, so that the settings of a user who only ever uses one file stay
// as they were.

#include "framework/CString.h"

#include <string>
#include <vector>

class c_Ini;

class RecentFiles
{
public:
    static constexpr std::size_t kMost = 8;

    // The stored list; without one, the file in use when it is a file that exists.
    void Load(c_Ini& ini, const CString& fileInUse, bool fileInUseExists);
    // The file goes first; true when the list changed.
    bool Use(const CString& path);
    void Store(c_Ini& ini, const CString& fileInUse);
    const std::vector<std::string>& Files() const { return m_Files; }

private:
    std::vector<std::string> m_Files;
    std::vector<std::string> m_Stored; // as the settings file holds them
};
