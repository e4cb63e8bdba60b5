// eprom-burner-cli's command line: arbitrary arguments through the options parser. What it takes
// must be what the options allow, and the options it returns, written out again as a command
// line, must parse to the same options.
//
// Input: the arguments, separated by NULs (as they stand in argv).
#include "app/DialogActions.h"
#include "burner/protocol/EpromTypes.h"
#include "images/ImageFormats.h"
#include "programs/main_cli_options.h"

#include "FuzzInput.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace
{
bool IsAction(const std::string& name)
{
    return FindDialogAction(name) != nullptr;
}

bool IsType(const std::string& name)
{
    return FindEpromType(name) != nullptr;
}

// A rate as the port takes it: digits only.
bool IsBitrate(const std::string& value)
{
    // The empty check is needed because std::all_of is true for an empty range. "9600" passes,
    // while "+9600" and "96 00" fail.
    return !value.empty() &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsFormat(const std::string& name)
{
    return ImageFormatNamed(name) != nullptr;
}

// Holds only for options of kind Run, so the caller sorts out the other kinds first. Most checks
// read "not given, or valid": an option left out passes, and one that was given must satisfy its
// rule.
void CheckRun(const CliOptions& options)
{
    Require(IsAction(options.Action));
    Require(!options.Bitrate || IsBitrate(*options.Bitrate));
    Require(!options.Type || IsType(*options.Type));
    Require(!options.Port || !options.Port->empty());
    Require(!options.File || !options.File->empty());
    Require(!options.Format || IsFormat(*options.Format));
    Require(!options.Verify || IsBurnAction(options.Action));
    // A difference limit needs a comparison to apply to: either a compare action or the one that
    // --verify adds, which the check above ties to burn actions.
    Require(!options.DiffLimit || IsCompareAction(options.Action) || options.Verify);
    Require(!(options.Simulate && options.Port));
    // The largest offset is included, so the accepted range is exactly what 32 bits can hold.
    Require(!options.Offset || *options.Offset <= 0xFFFFFFFF);
    const bool usesFile = IsSaveAction(options.Action) || ReadsFileAction(options.Action);
    // Offset, fill and byte lane describe how an image lies in a file, so an action that neither
    // saves nor reads one must leave all three at their defaults.
    Require(usesFile || (!options.Offset && !options.Fill && options.Lane == ByteLane::Whole));
    Require(options.Simulate || options.SimulateFolder.empty());
}

// The same options as one canonical command line: every value inline, the action behind "--".
std::vector<std::string> CommandLineOf(const CliOptions& options)
{
    std::vector<std::string> arguments;
    // Joining with "=" keeps a value that starts with dashes attached to its option: a port "--x"
    // becomes "--port=--x".
    const auto value = [&](const char* option, const std::optional<std::string>& text)
    {
        if (text)
            arguments.push_back(std::string(option) + "=" + *text);
    };
    value("--port", options.Port);
    value("--bitrate", options.Bitrate);
    value("--type", options.Type);
    value("--file", options.File);
    value("--format", options.Format);
    if (options.DiffLimit)
        arguments.push_back("--diff=" + std::to_string(*options.DiffLimit));
    if (options.Offset)
        arguments.push_back("--offset=" + std::to_string(*options.Offset));
    if (options.Fill)
    {
        char fill[16];
        // Written as bare hex digits, so 10 becomes "--fill=0A", whereas the offset above is
        // written in decimal.
        std::snprintf(fill, sizeof fill, "--fill=%02X", *options.Fill);
        arguments.emplace_back(fill);
    }
    if (options.Lane != ByteLane::Whole)
        arguments.push_back(std::string("--byte-lane=") + ByteLaneName(options.Lane));
    for (const auto& [set, option] :
         {std::pair{options.Verify, "--verify"}, std::pair{options.Checksum, "--checksum"},
          std::pair{options.Pad, "--pad"}, std::pair{options.Quiet, "--quiet"}})
        if (set)
            arguments.emplace_back(option);
    // Debug has three states. Absent writes nothing, so that the second parse also leaves it unset
    // rather than false.
    if (options.Debug)
        arguments.emplace_back(*options.Debug ? "--debug" : "--no-debug");
    if (options.Simulate)
        arguments.push_back(options.SimulateFolder.empty() ? "--simulate"
                                                           : "--simulate=" + options.SimulateFolder);
    // After "--" the action is taken as a plain argument.
    arguments.emplace_back("--");
    arguments.push_back(options.Action);
    return arguments;
}

// A field added to CliOptions has to be compared here and written by CommandLineOf, or its loss in
// the round trip goes unnoticed.
bool SameOptions(const CliOptions& a, const CliOptions& b)
{
    return a.Kind == b.Kind && a.Port == b.Port && a.Bitrate == b.Bitrate && a.Type == b.Type &&
           a.File == b.File && a.Debug == b.Debug && a.Simulate == b.Simulate &&
           a.SimulateFolder == b.SimulateFolder && a.Action == b.Action && a.Message == b.Message &&
           a.Format == b.Format && a.Verify == b.Verify && a.DiffLimit == b.DiffLimit &&
           a.Checksum == b.Checksum && a.Pad == b.Pad && a.Quiet == b.Quiet && a.Offset == b.Offset &&
           a.Fill == b.Fill && a.Lane == b.Lane;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Empty input means no arguments at all; SplitAtNul would give one empty argument instead. The
    // views point into data.
    const std::vector<std::string_view> arguments =
        size == 0 ? std::vector<std::string_view>{} : SplitAtNul({reinterpret_cast<const char*>(data), size});
    const CliOptions options = ParseCliOptions(arguments);
    switch (options.Kind)
    {
    case CliOptions::UsageError:
        Require(!options.Message.empty());
        return 0;
    case CliOptions::Help:
    case CliOptions::Version:
    case CliOptions::ListPorts:
        return 0;
    case CliOptions::Run:
        break;
    }
    CheckRun(options);
    const std::vector<std::string> again = CommandLineOf(options);
    // These views borrow the strings in again, which must stay alive and unchanged through the
    // second parse.
    const std::vector<std::string_view> views(again.begin(), again.end());
    Require(SameOptions(ParseCliOptions(views), options));
    return 0;
}
