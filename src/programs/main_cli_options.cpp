#include "programs/main_cli_options.h"

#include "app/Resource.h"
#include "burner/protocol/EpromTypes.h"

#include <algorithm>
#include <array>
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
#else
#define PORT_OPTION_HELP                                                                                     \
    "  --port NAME        the serial port: a name below /dev (ttyUSB0) or a device path (/dev/pts/3)\n"
#define SIMULATE_OPTION_HELP                                                                                 \
    "  --simulate[=DIR]   use the built-in simulated burner instead of a serial port; DIR keeps the\n"       \
    "                     chips of its two sockets as image files (master.bin, copy.bin) between runs\n"     \
    "                     (default: eprom-burner/simulated-burner in the user's cache folder)\n"
#endif

constexpr const char* HELP = R"(Usage: eprom-burner-cli [OPTION]... ACTION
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
                             R"(  --bitrate N        300, 1200, 2400 or 9600
  --type TYPE        2716, 2816, 2732, 2732A, 2532, 2764, 27128 or 27256
  --file PATH        the image file to save to, compare with or burn from
  --debug            write the trace of the action into EpromBurner-Debug.htm
  --no-debug         write no trace
)" SIMULATE_OPTION_HELP
                             R"(  --help             show this text and end
  --version          show the version and end

Every text of the status line goes to standard output, one line each; every message box goes to
standard error as its caption, ": " and its text.

Exit status: 0 when the action succeeded (executed, equal, saved), 1 when the EPROM is not empty
or differs from the file, 2 for any other end (a burner or RS232 error, a refused request), 64 for
a wrong command line. Ctrl-C ends a running action as closing the window does (a file being saved
to keeps its old content; exit status 2); a second Ctrl-C ends the program at once.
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

constexpr std::array<std::string_view, 4> BITRATES{"300", "1200", "2400", "9600"};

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

bool IsTypeName(std::string_view name)
{
    return std::any_of(g_EpromTypes.begin(), g_EpromTypes.end(),
                       [name](const EpromType& type) { return name == type.Name; });
}

bool IsActionName(std::string_view name)
{
    return std::any_of(ACTIONS.begin(), ACTIONS.end(),
                       [name](const CliAction& action) { return name == action.Name; });
}

// The check of an option's value; empty when it is good.
std::string CheckValue(std::string_view option, const std::string& value)
{
    if (value.empty())
        return Join({"the option '", option, "' needs a value"});
    if (option == "--bitrate" && std::find(BITRATES.begin(), BITRATES.end(), value) == BITRATES.end())
        return Join({"'", value, "' is not a bit rate of the list (300, 1200, 2400, 9600)"});
    if (option == "--type" && !IsTypeName(value))
        return Join(
            {"'", value, "' is not an EPROM type (2716, 2816, 2732, 2732A, 2532, 2764, 27128, 27256)"});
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
    return nullptr;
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
        if (hasInlineValue)
            return Failure({"the option '", name, "' takes no value"});
        if (name == "--debug" || name == "--no-debug")
            options.Debug = name == "--debug";
        else if (name == "--help")
            options.Kind = CliOptions::Help;
        else if (name == "--version")
            options.Kind = CliOptions::Version;
        else
            return Failure({"unknown option '", argument, "'"});
    }
    if (options.Kind != CliOptions::Run)
        return options;
    if (options.Action.empty())
        return Failure({"no action given"});
    if (options.Simulate && options.Port)
        return Failure({"'--port' and '--simulate' exclude each other"});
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
