#include "programs/main_cli_options.h"

#include "app/Resource.h"
#include "burner/protocol/EpromTypes.h"

#include "programs/ImageFormats.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <initializer_list>

namespace
{
// The lines of the options whose devices differ between the systems.
#ifdef _WIN32
#define PORT_OPTION_HELP "  --port NAME        the serial port: its Windows name (COM1, COM5)\n"
#define SIMULATE_OPTION_HELP                                                                                 \
    "  --simulate[=DIR]   not on Windows: the simulated burner needs a pseudo-terminal; run\n"               \
    "                     burner-sim on a serial port wired to this one (for example a pair of\n"            \
    "                     virtual COM ports) and give --port\n"
#define LIST_PORTS_OPTION_HELP "  --list-ports       list the serial ports found, one a line, and end\n"
#else
#define PORT_OPTION_HELP                                                                                     \
    "  --port NAME        the serial port: a name below /dev (ttyUSB0) or a device path (/dev/pts/3)\n"
#define SIMULATE_OPTION_HELP                                                                                 \
    "  --simulate[=DIR]   use the built-in simulated burner instead of a serial port; DIR keeps the\n"       \
    "                     chips of its two sockets as image files (master.bin, copy.bin) between runs\n"     \
    "                     (default: eprom-burner/simulated-burner in the user's cache folder)\n"
#define LIST_PORTS_OPTION_HELP                                                                               \
    "  --list-ports       list the serial ports found, one a line, with the stable name from\n"              \
    "                     /dev/serial/by-id after a tab where there is one, and end\n"
#endif

constexpr const char* HELP =
    R"(Usage: eprom-burner-cli [OPTION]... ACTION
Runs one action of the EPROM burner from a shell: the main dialog without its window. Each option
does what the same choice in the window does; what is not given comes from EpromBurner.ini, and the
settings are saved to it as the window saves them.

Actions:
  save-master      read the EPROM in socket "Master" and save it to the file
  compare-master   read the EPROM in socket "Master" and compare it with the file
  save-copy        read the EPROM in socket "Copy" and save it to the file
  compare-copy     read the EPROM in socket "Copy" and compare it with the file
  blankcheck       check that the EPROM in socket "Copy" is empty
  burn-slow        burn the file into the EPROM in socket "Copy", slowly (not for a 2816)
  burn-fast        burn the file into the EPROM in socket "Copy", fast
  erase            erase the EEPROM in socket "Copy" (a 2816 only)

Options:
)" PORT_OPTION_HELP
    R"(  --bitrate N        the bit rate: 300, 1200, 2400 or 9600 as the window lists them, or any other
                     rate the serial port takes (115200, for example)
  --type TYPE        2716, 2816, 2732, 2732A, 2532, 2764, 27128 or 27256, in either case; 27C16,
                     27C32, 27C64, 27C128 and 27C256 are programmed as the 27xxx of the same size
  --file PATH        the image file to save to, compare with or burn from; "-" is standard
                     output for a save and standard input for a compare or a burn
  --format FORMAT    raw, ihex (Intel HEX) or srec (Motorola S-record); by default from the
                     file's extension: .hex, .ihx, .ihex are Intel HEX, .s19, .s28, .s37, .srec,
                     .mot S-records, anything else raw. A record file's unset bytes are FF
  --pad              accept a raw image smaller than the EPROM: the rest is FF
  --verify           after a burn that succeeded, compare the EPROM with the file
  --diff[=N]         after a compare that differs, list the first N differing bytes (default 16)
                     as "ADDRESS: file XX, chip YY"
  --checksum         print "CRC-32 XXXXXXXX, sum-16 XXXX" of the EPROM's bytes after a save, a
                     compare or a verified burn, and of the file's bytes before a burn
  --quiet            print only the last text of the status line
  --debug            write the trace of the action into EpromBurner-Debug.htm
  --no-debug         write no trace
)" SIMULATE_OPTION_HELP LIST_PORTS_OPTION_HELP
    R"(  --help             show this text and end
  --version          show the version and end

Every text of the status line goes to standard output, one line each; on a terminal the progress
stays on one line and only each action's last text remains. A save to "-" prints them on standard
error instead. Every message box goes to standard error as its caption, ": " and its text.

Exit status: 0 when the action succeeded (executed, equal, saved), 1 when the EPROM is not empty
or differs from the file (after --verify: the compare's status), 2 for any other end (a burner or
RS232 error, a refused request, an image file that cannot be read), 64 for a wrong command line.
Ctrl-C ends a running action as closing the window does (a file being saved to keeps its old
content; exit status 2); a second Ctrl-C ends the program at once.
)";

constexpr std::array<CliAction, 8> ACTIONS{{
    {"save-master", IDC_RADIO_MASTER_SAVE},
    {"compare-master", IDC_RADIO_MASTER_COMPARE},
    {"save-copy", IDC_RADIO_COPY_SAVE},
    {"compare-copy", IDC_RADIO_COPY_COMPARE},
    {"blankcheck", IDC_RADIO_BLANKCHECK},
    {"burn-slow", IDC_RADIO_BURN_SLOW},
    {"burn-fast", IDC_RADIO_BURN_FAST},
    {"erase", IDC_RADIO_ERASE},
}};

constexpr unsigned MAX_BITRATE = 4'000'000;
constexpr std::size_t DEFAULT_DIFF_LIMIT = 16;

// Messages are joined from their parts by appending, which GCC 12's checks read correctly.
std::string Join(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (std::string_view part : parts)
        text.append(part);
    return text;
}

CliOptions Failure(std::initializer_list<std::string_view> parts)
{
    CliOptions options;
    options.Kind = CliOptions::UsageError;
    options.Message = Join(parts);
    return options;
}

std::string UpperCase(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

const EpromType* TypeNamed(std::string_view name)
{
    const auto found = std::find_if(g_EpromTypes.begin(), g_EpromTypes.end(),
                                    [name](const EpromType& type) { return name == type.Name; });
    return found == g_EpromTypes.end() ? nullptr : &*found;
}

// The type a user's name stands for, case ignored: a CMOS 27Cxxx is the 27xxx of its size.
const EpromType* TypeOfUserName(std::string_view name, bool& isCmosName)
{
    const std::string upper = UpperCase(name);
    isCmosName = false;
    if (const EpromType* type = TypeNamed(upper))
        return type;
    if (!upper.starts_with("27C"))
        return nullptr;
    const EpromType* type = TypeNamed("27" + upper.substr(3));
    const bool digitsOnly =
        type != nullptr && std::all_of(type->Name, type->Name + std::strlen(type->Name),
                                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    isCmosName = digitsOnly;
    return digitsOnly ? type : nullptr;
}

bool IsBitrate(const std::string& value)
{
    unsigned rate = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), rate);
    return error == std::errc() && end == value.data() + value.size() && rate >= 1 && rate <= MAX_BITRATE;
}

bool IsActionName(std::string_view name)
{
    return std::any_of(ACTIONS.begin(), ACTIONS.end(),
                       [name](const CliAction& action) { return name == action.Name; });
}

// The check of an option's value; empty when it is good.
std::string CheckValue(std::string_view option, const std::string& value)
{
    bool isCmosName = false;
    if (value.empty())
        return Join({"the option '", option, "' needs a value"});
    if (option == "--bitrate" && !IsBitrate(value))
        return Join(
            {"'", value, "' is not a bit rate (a number of bits per second, such as 9600 or 115200)"});
    if (option == "--type" && TypeOfUserName(value, isCmosName) == nullptr)
        return Join(
            {"'", value, "' is not an EPROM type (2716, 2816, 2732, 2732A, 2532, 2764, 27128, 27256)"});
    if (option == "--format" && !ImageFormatNamed(value))
        return Join({"'", value, "' is not an image format (raw, ihex, srec)"});
    return {};
}

std::optional<std::string>* ValueTarget(CliOptions& options, std::string_view option)
{
    if (option == "--port")
        return &options.Port;
    if (option == "--bitrate")
        return &options.Bitrate;
    if (option == "--type")
        return &options.Type;
    if (option == "--file")
        return &options.File;
    if (option == "--format")
        return &options.Format;
    return nullptr;
}

// The type is kept by the table's name; a CMOS name is noted for the user.
void TakeTypeName(CliOptions& options)
{
    bool isCmosName = false;
    const EpromType* type = TypeOfUserName(*options.Type, isCmosName);
    if (isCmosName)
        options.Note = Join({"the burner programs the ", UpperCase(*options.Type), " as a ", type->Name});
    options.Type = type->Name;
}

// The port as the dialog lists it. On Windows "\\.\COM5" names the port COM5 too, and the port
// puts that prefix before the name itself when it opens it.
void TakePortName([[maybe_unused]] CliOptions& options)
{
#ifdef _WIN32
    constexpr std::string_view DEVICE_PREFIX = "\\\\.\\";
    if (options.Port->starts_with(DEVICE_PREFIX))
        options.Port->erase(0, DEVICE_PREFIX.size());
#endif
}

bool* SwitchTarget(CliOptions& options, std::string_view option)
{
    if (option == "--verify")
        return &options.Verify;
    if (option == "--checksum")
        return &options.Checksum;
    if (option == "--pad")
        return &options.Pad;
    if (option == "--quiet")
        return &options.Quiet;
    return nullptr;
}

std::optional<std::size_t> DiffLimit(std::string_view text)
{
    std::size_t limit = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return limit;
}

// What the options ask of the action; empty when they fit it.
std::string CheckCombination(const CliOptions& options)
{
    if (options.Simulate && options.Port)
        return "'--port' and '--simulate' exclude each other";
    if (options.Verify && !IsBurnAction(options.Action))
        return "'--verify' goes with burn-slow and burn-fast";
    if (options.DiffLimit && !IsCompareAction(options.Action) && !options.Verify)
        return "'--diff' goes with compare-master, compare-copy and --verify";
    if (options.Checksum && !IsSaveAction(options.Action) && !ReadsFileAction(options.Action))
        return "'--checksum' goes with the actions that save, compare or burn";
    return {};
}
} // namespace

CliOptions ParseCliOptions(std::span<const std::string_view> arguments)
{
    CliOptions options;
    bool optionsEnded = false;
    for (size_t index = 0; index < arguments.size(); ++index)
    {
        const std::string_view argument = arguments[index];
        if (optionsEnded || argument.size() < 2 || argument.substr(0, 2) != "--")
        {
            if (!options.Action.empty())
                return Failure(
                    {"only one action may be given ('", options.Action, "' and '", argument, "')"});
            if (!IsActionName(argument))
                return Failure({"'", argument, "' is not an action"});
            options.Action = argument;
            continue;
        }
        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }
        const size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const bool hasInlineValue = equals != std::string_view::npos;
        const std::string_view inlineValue =
            hasInlineValue ? argument.substr(equals + 1) : std::string_view();

        if (std::optional<std::string>* target = ValueTarget(options, name))
        {
            std::string value;
            if (hasInlineValue)
                value = inlineValue;
            else if (index + 1 < arguments.size())
                value = arguments[++index];
            if (const std::string problem = CheckValue(name, value); !problem.empty())
                return Failure({problem});
            *target = value;
            if (name == "--type")
                TakeTypeName(options);
            else if (name == "--port")
                TakePortName(options);
            continue;
        }
        if (name == "--simulate")
        {
            options.Simulate = true;
            options.SimulateFolder = inlineValue;
            if (hasInlineValue && inlineValue.empty())
                return Failure({"the option '--simulate=' needs a folder"});
            continue;
        }
        if (name == "--diff")
        {
            options.DiffLimit = hasInlineValue ? DiffLimit(inlineValue) : DEFAULT_DIFF_LIMIT;
            if (!options.DiffLimit)
                return Failure({"'", inlineValue, "' is not a number of bytes for '--diff'"});
            continue;
        }
        if (hasInlineValue)
            return Failure({"the option '", name, "' takes no value"});
        if (bool* target = SwitchTarget(options, name))
            *target = true;
        else if (name == "--debug" || name == "--no-debug")
            options.Debug = name == "--debug";
        else if (name == "--help")
            options.Kind = CliOptions::Help;
        else if (name == "--version")
            options.Kind = CliOptions::Version;
        else if (name == "--list-ports")
            options.Kind = CliOptions::ListPorts;
        else
            return Failure({"unknown option '", argument, "'"});
    }
    if (options.Kind != CliOptions::Run)
        return options;
    if (options.Action.empty())
        return Failure({"no action given"});
    if (const std::string problem = CheckCombination(options); !problem.empty())
        return Failure({problem});
    return options;
}

const char* CliHelpText()
{
    return HELP;
}

std::span<const CliAction> CliActions()
{
    return ACTIONS;
}

bool IsSaveAction(std::string_view action)
{
    return action == "save-master" || action == "save-copy";
}

bool IsCompareAction(std::string_view action)
{
    return action == "compare-master" || action == "compare-copy";
}

bool IsBurnAction(std::string_view action)
{
    return action == "burn-slow" || action == "burn-fast";
}

bool ReadsFileAction(std::string_view action)
{
    return IsCompareAction(action) || IsBurnAction(action);
}
