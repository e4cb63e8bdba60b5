/*
 * Turns the program's arguments into a BurnerSimConfig, or into a request for help or the version,
 * or into an error message. ParseCommandLine walks the arguments in order, looks each name up in
 * the OPTIONS table and hands the value to that entry's handler, which checks it and writes it
 * into the config. Handlers report through their returned string: empty means the value was
 * stored, anything else is the reason it was refused and ends the parsing. The small helpers share
 * the number parsing and the wording of refusals, so that a new option is mostly one more table
 * row and its paragraph in the help text.
 */
#include "CommandLine.h"

#include "LineTermios.h"

#include "burner/protocol/BurnerFrame.h"
#include "burner/protocol/EpromTypes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace
{
// The text is shown as it stands, and its defaults and ranges are typed in by hand: the defaults
// repeat the initialisers in SimConfig.h (9600, 500, 20, 100), the ranges repeat the limits in
// OPTIONS. Change them together.
constexpr const char* HELP = R"(Usage: burner-sim [OPTION]...
The EPROM burner on a serial line, for running the EPROM burner program without the hardware.
It creates a pseudo-terminal (or opens the given serial device), prints the name of the port to
open as its first line of output, and answers command frames until it gets SIGINT or SIGTERM.

Line:
  --device=PATH        serve on this serial device instead of a new pseudo-terminal
  --baud=RATE          bit rate, a standard one (default 9600)
  --bits=N             data bits, 5 to 8 (default 8)
  --parity=P           none, odd, even, mark or space (default none)
  --stop=S             stop bits: 1, 1.5 or 2 (default 1; 1.5 is set as 2 on the tty)
  --pace               carry bytes no faster than the line would: one character lasts
                       (1 start + data + parity + stop bits) / RATE seconds, in both directions
  --resync-gap=MS      a frame cut short is dropped when the line stays silent this long before
                       the next byte; after a frame length below 4 or above 518 the burner answers
                       130 and drops bytes until such a silence (default 500)

Sockets:
  --master=FILE        image of the chip in the Master socket (default: a blank chip, all FF)
  --copy=FILE          image of the chip in the Copy socket (default: a blank chip)
                       A missing image file is a blank chip. Each burn and erase writes the image
                       back at once (a new file renamed over it), so a later run finds the chip as
                       burned. The chip is as large as the frame's type says: cells beyond the end
                       of the image read as FF, image bytes beyond the chip are kept untouched.
  --type0=NAME         2716 or 2816: the chip in the sockets when a frame has type code 0, which
                       the two share (default 2716). A 2816 is an EEPROM: it can be erased, and
                       burning stores any byte. A UV EPROM is burned by clearing bits only: a
                       block that needs a 0 bit to become 1 answers 135, and only a 2816 can be
                       erased (an erase of any other chip answers 130).
  --fast-byte-us=US    programming time per byte of "burn fast" (default 20)
  --slow-byte-us=US    programming time per byte of "burn slow" (default 100)
                       At most 7800 each, so that a 512-byte block stays below 4 seconds.

Faults (block N is the 512-byte block at the frame's start address, the address high byte / 2;
blank check, erase and frames too short to carry an address are block 0):
  --silent             answer no frame at all
  --silent-from=N      answer no frame of block N or later (and carry none of them out)
  --cut=N:K            a read of block N sends its result and only K (0 to 511) of its data bytes
  --alter=N:K          a read of block N sends its first K (1 to 512) data bytes with every bit
                       inverted, as a chip that reads back other bytes than were burned
  --result=N:CODE      send CODE (0 to 255) as the first result of every frame of block N; below
                       128 the frame is carried out as usual (data or the second result follow),
                       from 128 on it is not carried out
  --delay=MS           wait MS milliseconds before each answer (each result of a burn, too)
  --hangup=N           hang up the line when a frame of block N arrives (the pseudo-terminal is
                       closed, the host sees EIO and POLLHUP; a device gets its speed set to 0,
                       which drops DTR), then end
  --garbage=N:COUNT    send COUNT (1 to 1024) junk bytes A5 5A A5 ... before the answer of block N
  --break=N            send a break (the line held at 0 for a quarter of a second) before the
                       answer of block N; a pseudo-terminal carries none, a device's driver does
  --cut, --alter, --result, --garbage and --break may be given for several blocks.

Other:
  --verbose            describe every frame and its answer on standard error
  --help               show this text and end
  --version            show the version and end

Exit status: 0 after SIGINT, SIGTERM or a hang-up, 1 when the line or an image cannot be opened
or the line fails, 2 for a wrong option.
)";

using Apply = std::string (*)(BurnerSimConfig&, std::string_view);

// One row of the option table. Handler is a plain function pointer, so a lambda used here cannot
// capture; it gets the config to change as its argument. It may be null only for options that
// ParseCommandLine handles by name before it would call the handler.
struct Option
{
    std::string_view Name;
    bool TakesValue;
    Apply Handler;
};

// Accepts a decimal number only when it fills the whole text and lies within low to high, both
// included. from_chars skips no spaces and takes no sign for an unsigned, so "", " 5", "+5" and
// "5x" all give nullopt, and so does a number too large for unsigned.
std::optional<unsigned> Number(std::string_view text, unsigned low, unsigned high)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comparing end with the end of the text is what refuses trailing characters: for "12x"
    // from_chars succeeds with 12 and stops at the x.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    {
        return std::nullopt;
    }
    return value;
}

// An option's value in quotes, followed by what is wrong with it.
std::string Refusal(std::string_view text, std::string_view problem)
{
    std::string message(1, '\'');
    message.append(text).append("' ").append(problem);
    return message;
}

std::string OutOfRange(std::string_view text, unsigned low, unsigned high)
{
    return Refusal(text, "is not a number from " + std::to_string(low) + " to " + std::to_string(high));
}

// Applies "N:VALUE" to a block map.
std::string BlockValue(std::map<unsigned, unsigned>& map, std::string_view text, unsigned low, unsigned high)
{
    // The first colon splits the text: "3:100" gives block 3 and value 100, while "3:1:2" leaves
    // "1:2" as the value, which Number refuses.
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
    {
        return Refusal(text, "is not BLOCK:VALUE");
    }
    // Block numbers stop at 255 although the address high byte / 2 is at most 127; a higher number
    // is accepted here.
    const auto block = Number(text.substr(0, colon), 0, 255);
    if (!block)
    {
        return OutOfRange(text.substr(0, colon), 0, 255);
    }
    const auto value = Number(text.substr(colon + 1), low, high);
    if (!value)
    {
        return OutOfRange(text.substr(colon + 1), low, high);
    }
    // Reached only when both parts are valid, so a refused value leaves the map unchanged. Naming
    // the same block again replaces its earlier value; other blocks add up.
    map[*block] = *value;
    return {};
}

// Parses a number into a config field of any type that can be built from an unsigned. A duration
// takes the number in its own unit, so "500" becomes 500 ms in ResyncGap but 500 us in
// FastByteTime; an optional becomes engaged, even for 0.
template <typename Target>
std::string Store(Target& target, std::string_view text, unsigned low, unsigned high)
{
    const auto value = Number(text, low, high);
    if (!value)
    {
        return OutOfRange(text, low, high);
    }
    // The explicit conversion is needed because a chrono duration does not convert implicitly from
    // a bare number.
    target = Target(*value);
    return {};
}

// Stop bits are kept as a count of half bits, so that 1.5 is the whole number 3 and CharacterTime
// can stay in integer arithmetic. The text must match exactly; "1.0" is refused.
std::string StopBits(BurnerSimConfig& config, std::string_view text)
{
    constexpr std::array<std::pair<std::string_view, unsigned>, 3> STOPS{{{"1", 2}, {"1.5", 3}, {"2", 4}}};
    for (const auto& [name, halfBits] : STOPS)
    {
        if (text == name)
        {
            config.Line.StopHalfBits = halfBits;
            return {};
        }
    }
    return "stop bits are 1, 1.5 or 2";
}

// Matches the name exactly, case included, and leaves the config alone when none fits.
std::string Parity(BurnerSimConfig& config, std::string_view text)
{
    constexpr std::array<std::pair<std::string_view, LineParity>, 5> PARITIES{{{"none", LineParity::None},
                                                                               {"odd", LineParity::Odd},
                                                                               {"even", LineParity::Even},
                                                                               {"mark", LineParity::Mark},
                                                                               {"space", LineParity::Space}}};
    for (const auto& [name, parity] : PARITIES)
    {
        if (text == name)
        {
            config.Line.Parity = parity;
            return {};
        }
    }
    return "parity is none, odd, even, mark or space";
}

std::string BitRate(BurnerSimConfig& config, std::string_view text)
{
    // The lower limit of 1 keeps a rate of 0 out of the config, where CharacterTime divides by it.
    // The upper limit only bounds the parsing; IsStandardBitRate decides which rates the tty can
    // be set to.
    const auto rate = Number(text, 1, 4'000'000);
    if (!rate || !IsStandardBitRate(*rate))
    {
        return Refusal(text, "is not a standard bit rate");
    }
    config.Line.BitRate = *rate;
    return {};
}

std::string BreakBefore(BurnerSimConfig& config, std::string_view text)
{
    const auto block = Number(text, 0, 255);
    if (!block)
    {
        return OutOfRange(text, 0, 255);
    }
    // A set, since a break has no value of its own; repeating a block changes nothing.
    config.Faults.BreakBefore.insert(*block);
    return {};
}

// Looks the name up among the known chip types and takes only one whose type code is 0. What is
// stored is not the name but whether that chip is erasable, which is all that tells the two
// sharers of the code apart.
std::string Type0(BurnerSimConfig& config, std::string_view text)
{
    const EpromType* type = FindEpromType(text);
    if (type == nullptr || type->TypeCode != 0)
    {
        return "type code 0 is a 2716 or a 2816";
    }
    config.Type0IsEeprom = type->Erasable;
    return {};
}

constexpr unsigned MAX_BYTE_US = static_cast<unsigned>(MAX_BYTE_TIME.count());
// One hour, the longest resync gap or answer delay that can be asked for.
constexpr unsigned MAX_MS = 3'600'000;

// The array size must equal the number of rows: one row too many does not compile, while one too
// few leaves an empty entry with a null handler at the end. In the short lambdas the comma
// expression does the assignment and then yields the empty string that means success. --silent is
// --silent-from=0 under another name; both write SilentFromBlock, so the later one on the command
// line wins.
constexpr std::array<Option, 24> OPTIONS{{
    {"--device", true,
     [](BurnerSimConfig& c, std::string_view v) { return (c.Line.Device = v, std::string()); }},
    {"--baud", true, BitRate},
    {"--bits", true, [](BurnerSimConfig& c, std::string_view v) { return Store(c.Line.ByteSize, v, 5, 8); }},
    {"--parity", true, Parity},
    {"--stop", true, StopBits},
    {"--pace", false,
     [](BurnerSimConfig& c, std::string_view) { return (c.Line.Pace = true, std::string()); }},
    {"--resync-gap", true,
     [](BurnerSimConfig& c, std::string_view v) { return Store(c.ResyncGap, v, 1, MAX_MS); }},
    {"--master", true,
     [](BurnerSimConfig& c, std::string_view v) { return (c.MasterImage = v, std::string()); }},
    {"--copy", true, [](BurnerSimConfig& c, std::string_view v) { return (c.CopyImage = v, std::string()); }},
    {"--type0", true, Type0},
    {"--fast-byte-us", true,
     [](BurnerSimConfig& c, std::string_view v) { return Store(c.FastByteTime, v, 0, MAX_BYTE_US); }},
    {"--slow-byte-us", true,
     [](BurnerSimConfig& c, std::string_view v) { return Store(c.SlowByteTime, v, 0, MAX_BYTE_US); }},
    {"--silent", false,
     [](BurnerSimConfig& c, std::string_view) { return (c.Faults.SilentFromBlock = 0u, std::string()); }},
    {"--silent-from", true,
     [](BurnerSimConfig& c, std::string_view v) { return Store(c.Faults.SilentFromBlock, v, 0, 255); }},
    {"--cut", true,
     [](BurnerSimConfig& c, std::string_view v) { return BlockValue(c.Faults.CutAfter, v, 0, 511); }},
    {"--alter", true,
     [](BurnerSimConfig& c, std::string_view v) { return BlockValue(c.Faults.Alter, v, 1, BLOCK_SIZE); }},
    {"--result", true,
     [](BurnerSimConfig& c, std::string_view v) { return BlockValue(c.Faults.Result, v, 0, 255); }},
    {"--delay", true,
     [](BurnerSimConfig& c, std::string_view v) { return Store(c.Faults.Delay, v, 0, MAX_MS); }},
    {"--hangup", true,
     [](BurnerSimConfig& c, std::string_view v) { return Store(c.Faults.HangUpAtBlock, v, 0, 255); }},
    {"--garbage", true,
     [](BurnerSimConfig& c, std::string_view v) { return BlockValue(c.Faults.Garbage, v, 1, 1024); }},
    {"--break", true, BreakBefore},
    {"--verbose", false,
     [](BurnerSimConfig& c, std::string_view) { return (c.Verbose = true, std::string()); }},
    {"--help", false, nullptr},
    {"--version", false, nullptr},
}};

// Starts from a fresh CommandLine, so options applied before the error do not reach the caller;
// its Config holds the defaults.
CommandLine Failure(std::string message)
{
    CommandLine result;
    result.Kind = CommandLine::Error;
    result.Message = std::move(message);
    return result;
}
} // namespace

// Accepts both "--baud=19200" and "--baud 19200". The first problem ends the parsing, and the
// message names the option it belongs to. Repeated options are applied in order, so for a
// single-valued field the last one counts.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments)
{
    CommandLine result;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string_view argument = arguments[i];
        const auto equals = argument.find('=');
        // Without an equals sign the position is npos and substr returns the whole argument. Only
        // the first sign splits, so a file name may contain others.
        const std::string_view name = argument.substr(0, equals);
        const auto option =
            std::find_if(OPTIONS.begin(), OPTIONS.end(), [&](const Option& o) { return o.Name == name; });
        if (option == OPTIONS.end())
        {
            return Failure("unknown option '" + std::string(argument) + "'");
        }
        // Help and version must be answered before the handler call below, because their handlers
        // are null. They return at once: an error in an earlier argument is still reported first,
        // later arguments are not looked at.
        if (name == "--help")
        {
            result.Kind = CommandLine::Help;
            return result;
        }
        if (name == "--version")
        {
            result.Kind = CommandLine::Version;
            return result;
        }
        std::string_view value;
        if (equals != std::string_view::npos)
        {
            if (!option->TakesValue)
            {
                return Failure(std::string(name) + " takes no value");
            }
            value = argument.substr(equals + 1);
        }
        else if (option->TakesValue)
        {
            if (i + 1 == arguments.size())
            {
                return Failure(std::string(name) + " needs a value");
            }
            // Advancing i consumes the next argument, whatever it looks like: in "--baud --pace"
            // the value is "--pace", which BitRate then refuses.
            value = arguments[++i];
        }
        // For an option without a value, value is still empty here and its handler ignores it.
        if (const std::string error = option->Handler(result.Config, value); !error.empty())
        {
            return Failure(std::string(name) + ": " + error);
        }
    }
    return result;
}

// The pointer refers to a string literal, so it stays valid for the whole run and must not be
// freed.
const char* HelpText()
{
    return HELP;
}
