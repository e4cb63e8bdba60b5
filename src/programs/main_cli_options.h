#pragma once
// The command line of eprom-burner-cli.

#include <optional>
#include <span>
#include <string>
#include <string_view>

struct CliOptions
{
    enum Kind
    {
        Run,
        Help,
        Version,
        UsageError
    } Kind = Run;

    std::optional<std::string> Port;
    std::optional<std::string> Bitrate;
    std::optional<std::string> Type; // a type name: 2716, 2816, ..., 27256
    std::optional<std::string> File;
    std::optional<bool> Debug;
    bool Simulate = false;
    std::string SimulateFolder; // empty: the default folder
    std::string Action;         // save-master, compare-master, ...
    std::string Message;        // what is wrong, for UsageError
};

// The options without the program name.
CliOptions ParseCliOptions(std::span<const std::string_view> arguments);

const char* CliHelpText();

// The actions in the order the help lists them, and the radio button each one checks.
struct CliAction
{
    const char* Name;
    int RadioId;
};
std::span<const CliAction> CliActions();
