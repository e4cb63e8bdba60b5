/*
 * Turns the discovery's list of ports into lines to print. PortListLines splits the list, finds
 * each name's real spelling in the device folder, and with that spelling looks for a link to the
 * device; PortNameLines stops after the split. A folder that cannot be opened loses no port: its
 * name stays as discovered, or goes without a stable name.
 */
#include "programs/PortList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace
{
namespace fs = std::filesystem;

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  // The casts matter: tolower is undefined for a
                                                  // negative char.
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}

std::string DeviceName(const std::string& name, const std::string& devFolder)
{
    std::error_code error;
    // With an error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, and the name is returned unchanged.
    for (const fs::directory_entry& entry : fs::directory_iterator(devFolder, error))
    {
        const std::string candidate = entry.path().filename().string();
        if (EqualNoCase(candidate, name))
            return candidate;
    }
    return name;
}

// A name with a tab or a line end in it would break the list's one port a line, name and stable
// name apart at the tab.
bool HasControlCharacter(const std::string& name)
{
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return std::iscntrl(static_cast<unsigned char>(c)) != 0; });
}

std::string StableName(const fs::path& device, const std::string& byIdFolder)
{
    std::error_code error;
    // Both sides are resolved to their real paths, so a link matches whatever relative route it
    // takes to the device. A device that does not exist has no stable name.
    const fs::path target = fs::canonical(device, error);
    if (error)
        return {};
    std::vector<std::string> links;
    for (const fs::directory_entry& entry : fs::directory_iterator(byIdFolder, error))
    {
        std::error_code linkError;
        // linkError is read after the call that sets it; a link that leads nowhere is skipped.
        if (fs::canonical(entry.path(), linkError) == target && !linkError &&
            !HasControlCharacter(entry.path().string()))
            links.push_back(entry.path().string());
    }
    // The directory's order is no order; the first by name is the same on every run.
    std::sort(links.begin(), links.end());
    return links.empty() ? std::string() : links.front();
}

// The names of the discovery's list, "NAME|NAME|", empty ones left out.
std::vector<std::string> DiscoveredNames(std::string_view discovered)
{
    std::vector<std::string> names;
    // A name counts only once a bar closes it: "COM3||COM5|" gives COM3 and COM5, and text after
    // the last bar is dropped.
    for (std::size_t end = discovered.find('|'); end != std::string_view::npos; end = discovered.find('|'))
    {
        if (end > 0)
            names.emplace_back(discovered.substr(0, end));
        discovered.remove_prefix(end + 1);
    }
    return names;
}
} // namespace

std::vector<std::string> PortListLines(std::string_view discovered, const std::string& devFolder,
                                       const std::string& byIdFolder)
{
    std::vector<std::string> lines;
    for (const std::string& discoveredName : DiscoveredNames(discovered))
    {
        const std::string name = DeviceName(discoveredName, devFolder);
        const std::string stable = StableName(fs::path(devFolder) / name, byIdFolder);
        lines.push_back(stable.empty() ? name : name + "\t" + stable);
    }
    return lines;
}

std::vector<std::string> PortNameLines(std::string_view discovered)
{
    return DiscoveredNames(discovered);
}
