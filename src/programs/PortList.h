#pragma once
// What --list-ports prints: the ports that the discovery finds, with their stable names.

#include <string>
#include <string_view>
#include <vector>

// One line per port of discovered (the discovery's list, "NAME|NAME|"): the port named as its
// device in devFolder is (the discovery's names are upper-cased), then a tab and the link in
// byIdFolder that leads to the same device, where there is one (the first by name of those whose
// names hold no control character).
std::vector<std::string> PortListLines(std::string_view discovered, const std::string& devFolder,
                                       const std::string& byIdFolder);

// One line per port of discovered, named as the discovery names it: on Windows a port's name is
// its device's (COM5), and there is no folder of stable names.
std::vector<std::string> PortNameLines(std::string_view discovered);
