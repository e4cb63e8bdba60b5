#pragma once
// The command line of eprom-burner-cli.

#include "images/ImageLayout.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct CliOptions
{
    enum Kind
    {
        Run,
        Help,
        Version,
        ListPorts,
        UsageError
    } Kind = Run;

    std::optional<std::string> Port;
    std::optional<std::string> Bitrate;
    std::optional<std::string> Type;   // a type name: 2716, 2816, ..., 27256
    std::optional<std::string> File;   // "-": standard input or output
    std::optional<std::string> Format; // an image format's name; none: by the file's extension
    std::optional<bool> Debug;
    bool Simulate = false;
    std::string SimulateFolder; // empty: the default folder
    std::string Action;         // save-master, compare-master, ...
    bool Verify = false;
    std::optional<std::size_t> DiffLimit; // --diff: how many differing bytes to list
    bool Checksum = false;
    bool Pad = false;
    std::optional<std::uint64_t> Offset; // the record address of the file image's first byte
    std::optional<std::uint8_t> Fill;    // what a record file leaves unset, and the padding
    ByteLane Lane = ByteLane::Whole;
    bool Quiet = false;
    std::string Message; // what is wrong, for UsageError
    std::string Note;    // for standard error before the run: how a type name was taken
};

inline constexpr const char* STANDARD_STREAM_FILE = "-";

// The options without the program name.
CliOptions ParseCliOptions(std::span<const std::string_view> arguments);

// How the chip's bytes stand in the file, as the options say.
ImageLayout ImageLayoutOf(const CliOptions& options);

// "even" and "odd" as --byte-lane takes them.
const char* ByteLaneName(ByteLane lane);

const char* CliHelpText();

// What --type takes: the types' names, then their CMOS names.
std::vector<std::string> CliTypeNames();
// The actions' names, in the order the help lists them.
std::vector<std::string> CliActionNames();

// The kinds of action, by the action's command-line name: a save writes the file, a compare and a
// burn read it.
bool IsSaveAction(std::string_view action);
bool IsCompareAction(std::string_view action);
bool IsBurnAction(std::string_view action);
bool ReadsFileAction(std::string_view action);
