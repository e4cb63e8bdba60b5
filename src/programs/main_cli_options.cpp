/*
 * Turns a command line into checked options and makes the help text and the word lists from the
 * program's tables. ParseCliOptions walks the arguments once; most option values pass CheckValue
 * before TakeValue converts and stores them, since TakeValue relies on that check.
 * CheckCombination runs after the last argument, so an option may stand before or after the action
 * it belongs to. The first error ends the walk and comes back as options of kind UsageError with a
 * message. Parser, messages and help read the same tables of types, actions and image formats, so
 * an entry added there reaches all three.
 */
#include "programs/main_cli_options.h"

#include "app/DialogActions.h"
#include "burner/protocol/EpromTypes.h"

#include "images/ImageFormats.h"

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

// The help's parts between the lines made from the tables of actions, types and image formats.
constexpr const char* HELP_BEFORE_ACTIONS =
    R"(Usage: eprom-burner-cli [OPTION]... ACTION
Runs one action of the EPROM burner from a shell: the main dialog without its window. Each option
does what the same choice in the window does; what is not given comes from EpromBurner.ini, and the
settings are saved to it as the window saves them.

Actions:
)";

// The system-dependent lines are macros because the compiler joins only adjacent string literals;
// a constexpr pointer could not stand between them. The leading line break leaves a blank line
// after the generated list of actions.
constexpr const char* HELP_BEFORE_TYPE =
    "\nOptions:\n" PORT_OPTION_HELP
    R"(  --bitrate N        the bit rate: 300, 1200, 2400 or 9600 as the window lists them, or any other
                     rate the serial port takes (115200, for example)
)";

// Starts where the generated --type lines end, and ends where the generated --format lines begin,
// so the order of the pieces in ComposeHelp is the order of the options on the screen.
constexpr const char* HELP_BEFORE_FORMAT =
    R"(  --file PATH        the image file to save to, compare with or burn from; "-" is standard
                     output for a save and standard input for a compare or a burn
)";

constexpr const char* HELP_AFTER_FORMAT =
    R"(  --pad              accept a raw image smaller than the EPROM: the rest is the --fill byte (FF)
  --offset ADDRESS   the address of the EPROM's first byte in a record file (hexadecimal after
                     0x, or decimal), for a ROM mapped above 0: subtracted from the file's
                     addresses when it is read, added when it is saved
  --fill XX          the byte, in hexadecimal, of what a record file leaves unset and of --pad
                     (default FF)
  --byte-lane LANE   even or odd: the EPROM is one chip of a 16-bit pair and holds the even or
                     the odd bytes of a file twice its size (with --pad: up to twice); a save
                     writes its lane and keeps the other of an existing file (else the fill byte)
  --verify           after a burn that succeeded, compare the EPROM with the file
  --diff[=N]         after a compare that differs, list the first N differing bytes (default 16)
                     as "ADDRESS: file XX, chip YY"
  --checksum         print "CRC-32 XXXXXXXX, sum-16 XXXX" of the EPROM's bytes after a save, a
                     compare or a verified burn, and of the file's bytes before a burn
  --quiet            print only the last text of the status line
  --debug            write the trace of this run's action into EpromBurner-Debug.htm
  --no-debug         write no trace in this run (either leaves the stored DebugActive as it is)
)" SIMULATE_OPTION_HELP LIST_PORTS_OPTION_HELP
    R"(  -h, --help         show this text and end
  -V, --version      show the version and end

Every text of the status line goes to standard output, one line each; on a terminal the progress
stays on one line and only each action's last text remains. A save to "-" prints them on standard
error instead. Every message box goes to standard error as its caption, ": " and its text.

Exit status: 0 when the action succeeded (executed, equal, saved), 1 when the EPROM is not empty
or differs from the file (after --verify: the compare's status), 2 for any other end (a burner or
RS232 error, a refused request, an image file that cannot be read), 64 for a wrong command line.
Ctrl-C ends a running action as closing the window does (a file being saved to keeps its old
content; exit status 2); a second Ctrl-C ends the program at once.
)";

constexpr unsigned MAX_BITRATE = 4'000'000;
// The help text spells this number out as "default 16", so the two have to change together.
constexpr std::size_t DEFAULT_DIFF_LIMIT = 16;
// The largest address that fits 32 bits. It is held in 64 bits so that a larger input such as
// 0x100000000 can still be parsed and then refused by comparison.
constexpr std::uint64_t MAX_ADDRESS = 0xFFFFFFFF;

// The options that say how the chip's bytes stand in the file.
constexpr std::array<std::string_view, 3> LAYOUT_OPTIONS{"--offset", "--fill", "--byte-lane"};

// The help's lines are this wide at most; an option's text starts in this column, an action's in
// the other.
constexpr std::size_t HELP_WIDTH = 97;
// The hand-written option lines above are indented to this same column, so another value here
// would put the generated --type and --format lines out of step with them.
constexpr std::size_t HELP_TEXT_COLUMN = 21;
constexpr std::size_t HELP_ACTION_TEXT_COLUMN = 19;

// Messages are joined from their parts by appending, which GCC 12's checks read correctly.
std::string Join(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (std::string_view part : parts)
        text.append(part);
    return text;
}

// A line of the help up to where its text starts: the option or action, indented.
std::string HelpLineStart(std::string_view name, std::size_t textColumn)
{
    std::string start = Join({"  ", name});
    // At least one blank follows the name even when it reaches past the column. "--type TYPE"
    // takes 13 characters with its indent and is padded to 21. OptionHelp relies on the last
    // character being a blank that it may overwrite.
    start.resize(std::max(start.size() + 1, textColumn), ' ');
    return start;
}

// An option's lines in the help: the option, then its text from the text column, broken between
// words to keep within the help's width.
std::string OptionHelp(std::string_view option, std::string_view text)
{
    std::string help = HelpLineStart(option, HELP_TEXT_COLUMN);
    std::size_t lineStart = 0;
    while (!text.empty())
    {
        const std::size_t blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
        // The text so far ends in a blank, so this is the length of the line with the word but
        // without a blank after it. A line of exactly 97 characters is kept; one of 98 is broken
        // before the word.
        if (help.size() - lineStart + word.size() > HELP_WIDTH)
        {
            // The blank after the previous word becomes the line break, so no line ends in a
            // blank. lineStart then has to move to the new line, as the width is measured from
            // there.
            help.back() = '\n';
            lineStart = help.size();
            help.append(HELP_TEXT_COLUMN, ' ');
        }
        help.append(word).push_back(' ');
    }
    // Each word was followed by a blank; the last one turns into the end of the line. With an
    // empty text it is the last blank of the padding instead.
    help.back() = '\n';
    return help;
}

// "raw, ihex (Intel HEX) or srec (...); by default from the file's extension: .hex, .ihx are ..."
std::string FormatOptionText()
{
    const std::span<const ImageFormat> formats = ImageFormats();
    std::string names;
    std::string extensions;
    for (std::size_t index = 0; index < formats.size(); ++index)
    {
        const ImageFormat& format = formats[index];
        if (index > 0)
            names.append(index + 1 == formats.size() ? " or " : ", ");
        names.append(format.Name);
        if (!format.Title.empty())
            names.append(Join({" (", format.Title, ")"}));
        // A format without extensions is named in the first list but has no part in the second
        // one.
        if (format.Extensions.empty())
            continue;
        std::string listed(format.Extensions);
        // The search goes on two characters further because the replacement contains a blank
        // itself. In ".hex .ihx" the blank at 4 becomes ", " at 4 and 5, and the next search
        // starts at 6; starting at 5 would find the new blank again and never end.
        for (std::size_t blank = listed.find(' '); blank != std::string::npos;
             blank = listed.find(' ', blank + 2))
            listed.replace(blank, 1, ", ");
        // Every entry ends in a comma and a blank, so "anything else" can follow directly, also
        // when no format has extensions.
        extensions.append(Join({listed, " ", format.FilesOfExtensions, ", "}));
    }
    return Join({names, "; by default from the file's extension: ", extensions, "anything else ",
                 RawImageFormat().Name, ". A record file's unset bytes are FF by default"});
}

// Starts from fresh options, so nothing parsed before the error reaches the caller. The parts are
// only views; they are copied into the message before the temporaries they may point to are gone.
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
    // toupper is undefined for negative values other than EOF, which a plain char above 127 can
    // be, so the characters go through unsigned char.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// The CMOS name that stands for the type (27C16 for the 2716); empty when it has none.
std::string CmosNameOf(const EpromType& type)
{
    const std::string_view name = type.Name;
    const bool digitsOnly = std::all_of(name.begin(), name.end(),
                                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    // The C goes in after the first two digits: 2716 gives 27 + C + 16. A 2816 fails the test for
    // 27, and a name that has letters already fails the test for digits.
    return digitsOnly && name.starts_with("27") ? "27C" + std::string(name.substr(2)) : std::string();
}

// The type a user's name stands for, case ignored: a CMOS 27Cxxx is the 27xxx of its size.
const EpromType* TypeOfUserName(std::string_view name, bool& isCmosName)
{
    // The table's own names are tried first, so a CMOS name counts as one only when the table has
    // no such entry. An empty name must not get here: it would equal the empty string CmosNameOf
    // gives for a type without a CMOS name. CheckValue refuses it beforehand.
    const std::string upper = UpperCase(name);
    isCmosName = false;
    if (const EpromType* type = FindEpromType(upper))
        return type;
    for (const EpromType& type : g_EpromTypes)
    {
        if (upper == CmosNameOf(type))
        {
            isCmosName = true;
            return &type;
        }
    }
    return nullptr;
}

// "a, b, c" and the last one after the word: "a, b or c".
std::string ListOf(const std::vector<std::string>& items, std::string_view lastSeparator)
{
    std::string list;
    for (std::size_t index = 0; index < items.size(); ++index)
    {
        // The separator is written before an item, so a single item stands alone and an empty list
        // gives an empty text. With ", " as the last separator the result is a plain comma list,
        // as the error messages use it.
        if (index > 0)
            list += index + 1 == items.size() ? lastSeparator : ", ";
        list += items[index];
    }
    return list;
}

// One text column of a table, row by row.
template <typename Row, std::size_t Count>
std::vector<std::string> ColumnOf(const std::array<Row, Count>& table, const char* Row::*column)
{
    std::vector<std::string> texts;
    for (const Row& row : table)
        texts.emplace_back(row.*column);
    return texts;
}

std::vector<std::string> TypeNames()
{
    return ColumnOf(g_EpromTypes, &EpromType::Name);
}

std::vector<std::string> CmosNames()
{
    std::vector<std::string> names;
    for (const EpromType& type : g_EpromTypes)
    {
        if (std::string name = CmosNameOf(type); !name.empty())
            names.push_back(name);
    }
    return names;
}

// "2716, 2816, ... or 27256, in either case; 27C16, ... and 27C256 are programmed as ..."
std::string TypeOptionText()
{
    return Join({ListOf(TypeNames(), " or "), ", in either case; ", ListOf(CmosNames(), " and "),
                 " are programmed as the 27xxx of the same size"});
}

// The actions come first, then fixed and generated option lines in turn. A new action, type or
// image format appears without a change here, while a new option needs its lines in one of the
// fixed parts.
std::string ComposeHelp()
{
    std::string help = HELP_BEFORE_ACTIONS;
    for (const DialogAction& action : g_DialogActions)
        help += Join({HelpLineStart(action.CliName, HELP_ACTION_TEXT_COLUMN), action.CliHelp, "\n"});
    return Join({help, HELP_BEFORE_TYPE, OptionHelp("--type TYPE", TypeOptionText()), HELP_BEFORE_FORMAT,
                 OptionHelp("--format FORMAT", FormatOptionText()), HELP_AFTER_FORMAT});
}

// A number that is the whole text, in base.
template <typename Number> std::optional<Number> WholeNumber(std::string_view text, int base = 10)
{
    Number value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character that does not fit, so "96x" would pass as 96 without
    // the comparison of end. A value too large for Number sets error. Leading blanks, a plus sign
    // and, for unsigned types, a minus sign are refused as well.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool IsBitrate(const std::string& value)
{
    const std::optional<unsigned> rate = WholeNumber<unsigned>(value);
    // Zero is a number but no rate, hence the lower bound. Only the range is checked here; whether
    // the port takes the rate is not known at this point.
    return rate && *rate >= 1 && *rate <= MAX_BITRATE;
}

// Without its 0x (or 0X): whether text had one.
bool TakeHexPrefix(std::string_view& text)
{
    // "0x" alone counts as a prefix and leaves an empty text, which WholeNumber then refuses. The
    // prefix has to go because from_chars does not accept one in base 16.
    if (text.size() < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return false;
    text.remove_prefix(2);
    return true;
}

// An address as users write it: hexadecimal after 0x, else decimal; below 4 GB.
std::optional<std::uint64_t> AddressValue(std::string_view text)
{
    // This has to be a statement of its own before the parse, as it also shortens text. "0x1000"
    // becomes "1000" in base 16, which is 4096; a bare "1000" stays decimal.
    const int base = TakeHexPrefix(text) ? 16 : 10;
    const std::optional<std::uint64_t> address = WholeNumber<std::uint64_t>(text, base);
    return address && *address <= MAX_ADDRESS ? address : std::nullopt;
}

// One or two hexadecimal digits, 0x before them or not.
std::optional<std::uint8_t> ByteValue(std::string_view text)
{
    TakeHexPrefix(text);
    const std::optional<unsigned> byte = WholeNumber<unsigned>(text, 16);
    // The digits are counted after the prefix is gone, so "0xFF" is 255 but "0FF" is refused
    // although its value would fit. Two hexadecimal digits are at most 255, so the cast below
    // loses nothing.
    if (!byte || text.size() > 2)
        return std::nullopt;
    return static_cast<std::uint8_t>(*byte);
}

std::optional<ByteLane> LaneNamed(std::string_view name)
{
    // Whole is left out because its name is the empty text; it is what stays when no lane is
    // given. The comparison is exact, so "Even" is refused.
    for (const ByteLane lane : {ByteLane::Even, ByteLane::Odd})
    {
        if (name == ByteLaneName(lane))
            return lane;
    }
    return std::nullopt;
}

// An option in that list takes a value although ValueTarget knows nothing of it. A new one also
// needs its branch in TakeValue, which would otherwise dereference a null target, and its test in
// LayoutOptionGiven.
bool IsLayoutOption(std::string_view name)
{
    return std::find(LAYOUT_OPTIONS.begin(), LAYOUT_OPTIONS.end(), name) != LAYOUT_OPTIONS.end();
}

// The check of an option's value; empty when it is good.
std::string CheckValue(std::string_view option, const std::string& value)
{
    bool isCmosName = false;
    // This covers "--port=" as well as an option that ends the command line without a value. It
    // comes first because the checks below count on a value that is not empty.
    if (value.empty())
        return Join({"the option '", option, "' needs a value"});
    if (option == "--bitrate" && !IsBitrate(value))
        return Join(
            {"'", value, "' is not a bit rate (a number of bits per second, such as 9600 or 115200)"});
    if (option == "--type" && TypeOfUserName(value, isCmosName) == nullptr)
        return Join({"'", value, "' is not an EPROM type (", ListOf(TypeNames(), ", "), ")"});
    if (option == "--format" && ImageFormatNamed(value) == nullptr)
        return Join({"'", value, "' is not an image format (", ImageFormatNames(", "), ")"});
    if (option == "--offset" && !AddressValue(value))
        return Join({"'", value,
                     "' is not an address (hexadecimal after 0x, such as 0x1000, or decimal; below 4 GB)"});
    if (option == "--fill" && !ByteValue(value))
        return Join({"'", value, "' is not a byte in hexadecimal (00 to FF)"});
    if (option == "--byte-lane" && !LaneNamed(value))
        return Join({"'", value, "' is not a byte lane (even, odd)"});
    return {};
}

// Serves both as the test whether an option takes a text value and as the place to store it. The
// layout options are missing here because they are kept as numbers or a lane, not as text.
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
    // The note has to be made before Type is overwritten, as it quotes what the user typed. For
    // "27c16" it says that the burner programs the 27C16 as a 2716, and Type becomes "2716".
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

// Takes an option's value that CheckValue found good.
void TakeValue(CliOptions& options, std::string_view option, const std::string& value)
{
    // The conversions are repeated here rather than handed over from CheckValue. An option given
    // twice keeps its last value.
    if (option == "--offset")
        options.Offset = AddressValue(value);
    else if (option == "--fill")
        options.Fill = ByteValue(value);
    else if (option == "--byte-lane")
        options.Lane = *LaneNamed(value);
    else
        *ValueTarget(options, option) = value;
    if (option == "--type")
        TakeTypeName(options);
    else if (option == "--port")
        TakePortName(options);
}

// Lists the switches that can only be turned on. --debug and --no-debug are handled by the parser,
// since they set one field to opposite values.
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

// The first option given that says how the chip's bytes stand in the file; nullptr for none.
const char* LayoutOptionGiven(const CliOptions& options)
{
    // The test is whether a value was given, not what it is: "--offset 0" counts as given. The
    // lane has no such state, so Whole stands for none.
    if (options.Offset)
        return "--offset";
    if (options.Fill)
        return "--fill";
    if (options.Lane != ByteLane::Whole)
        return "--byte-lane";
    return nullptr;
}

// The names of the types for which the column holds the value.
std::vector<std::string> TypeNamesWhere(bool EpromType::*column, bool value)
{
    std::vector<std::string> names;
    for (const EpromType& type : g_EpromTypes)
    {
        if (type.*column == value)
            names.emplace_back(type.Name);
    }
    return names;
}

// What the options ask of the action; empty when they fit it.
std::string CheckCombination(const CliOptions& options)
{
    if (options.Type)
    {
        // The lookup is dereferenced without a test because TakeTypeName has already replaced the
        // user's spelling by the table's name. Without --type this check is skipped, as the type
        // is not known here.
        if (std::string problem = ActionTypeProblem(options.Action, *FindEpromType(*options.Type));
            !problem.empty())
            return problem;
    }
    if (options.Simulate && options.Port)
        return "'--port' and '--simulate' exclude each other";
    if (options.Verify && !IsBurnAction(options.Action))
        return "'--verify' goes with burn-slow and burn-fast";
    // A verify ends in a compare, so --diff fits a burn with --verify but not a burn alone. The
    // test before this one has made sure that Verify comes with a burn.
    if (options.DiffLimit && !IsCompareAction(options.Action) && !options.Verify)
        return "'--diff' goes with compare-master, compare-copy and --verify";
    const bool usesFile = IsSaveAction(options.Action) || ReadsFileAction(options.Action);
    if (options.Checksum && !usesFile)
        return "'--checksum' goes with the actions that save, compare or burn";
    if (const char* option = LayoutOptionGiven(options); option != nullptr && !usesFile)
        return Join({"'", option, "' goes with the actions that save, compare or burn"});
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
        // A request for help or the version does not end the walk, so a wrong argument after it is
        // still reported. If several such requests are given, the last one counts.
        if (!optionsEnded && (argument == "-h" || argument == "-V"))
        {
            options.Kind = argument == "-h" ? CliOptions::Help : CliOptions::Version;
            continue;
        }
        // A word with a single dash, such as "-x", is looked up as an action and refused as one.
        // The "-" of "--file -" does not get here, because the option takes it as its value.
        if (optionsEnded || argument.size() < 2 || argument.substr(0, 2) != "--")
        {
            if (!options.Action.empty())
                return Failure(
                    {"only one action may be given ('", options.Action, "' and '", argument, "')"});
            if (FindDialogAction(argument) == nullptr)
                return Failure({"'", argument, "' is not an action"});
            options.Action = argument;
            continue;
        }
        // Everything after this mark is taken as an action, even a second "--".
        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }
        // Only the first equals sign divides, so "--file=a=b" is the file "a=b". Without one, find
        // gives npos and the name is the whole argument.
        const size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const bool hasInlineValue = equals != std::string_view::npos;
        const std::string_view inlineValue =
            hasInlineValue ? argument.substr(equals + 1) : std::string_view();

        if (ValueTarget(options, name) != nullptr || IsLayoutOption(name))
        {
            std::string value;
            // A value in the next argument is taken as it stands, even if it looks like an option:
            // "--file --verify" names a file "--verify". Advancing index keeps the loop from
            // reading it again.
            if (hasInlineValue)
                value = inlineValue;
            else if (index + 1 < arguments.size())
                value = arguments[++index];
            if (const std::string problem = CheckValue(name, value); !problem.empty())
                return Failure({problem});
            TakeValue(options, name, value);
            continue;
        }
        if (name == "--simulate")
        {
            // The folder is optional, so it is accepted only after an equals sign; in "--simulate
            // compare-master" the second word is the action. An empty SimulateFolder therefore
            // means that none was given.
            options.Simulate = true;
            options.SimulateFolder = inlineValue;
            if (hasInlineValue && inlineValue.empty())
                return Failure({"the option '--simulate=' needs a folder"});
            continue;
        }
        if (name == "--diff")
        {
            // The count follows the same rule: "--diff" gives 16, "--diff=40" gives 40. An empty,
            // malformed or overflowing count leaves DiffLimit unset and is refused below.
            options.DiffLimit = hasInlineValue ? WholeNumber<std::size_t>(inlineValue) : DEFAULT_DIFF_LIMIT;
            if (!options.DiffLimit)
                return Failure({"'", inlineValue, "' is not a number of bytes for '--diff'"});
            continue;
        }
        // The options handled from here on are plain switches, so one that takes a value has to be
        // dealt with above this line.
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
    // Help, version and the list of ports need no action, so they leave before the checks that ask
    // for one.
    if (options.Kind != CliOptions::Run)
        return options;
    if (options.Action.empty())
        return Failure({"no action given"});
    if (const std::string problem = CheckCombination(options); !problem.empty())
        return Failure({problem});
    return options;
}

// Gives the message for an action the type does not allow, or an empty text when they fit. An
// unknown action also gives the empty text. The types named in the message come from the same
// table columns that decide the case.
std::string ActionTypeProblem(std::string_view action, const EpromType& type)
{
    const DialogAction* chosen = FindDialogAction(action);
    if (chosen == nullptr)
        return {};
    if (chosen->Code == ACTION_ERASE && !type.Erasable)
        return Join({"'", action, "' goes with the ",
                     ListOf(TypeNamesWhere(&EpromType::Erasable, true), " and "),
                     " only: the other types are erased by UV light"});
    if (chosen->Code == ACTION_BURN_SLOW && !type.BurnsSlow)
        return Join({"'", action, "' goes with every type but the ",
                     ListOf(TypeNamesWhere(&EpromType::BurnsSlow, false), " and ")});
    return {};
}

ImageLayout ImageLayoutOf(const CliOptions& options)
{
    ImageLayout layout;
    layout.Offset = options.Offset.value_or(0);
    // Without --fill the layout keeps the default that ImageLayout itself starts with, so that
    // value is not repeated here.
    layout.Fill = options.Fill.value_or(layout.Fill);
    layout.Lane = options.Lane;
    layout.Pad = options.Pad;
    return layout;
}

const char* ByteLaneName(ByteLane lane)
{
    return lane == ByteLane::Odd ? "odd" : lane == ByteLane::Even ? "even" : "";
}

// The text is put together at the first call and kept until the program ends, so the returned
// pointer stays valid and callers must not free it.
const char* CliHelpText()
{
    static const std::string help = ComposeHelp();
    return help.c_str();
}

// The table's names come first and the CMOS names after them, so a type that has both appears
// twice, for example as 2716 and as 27C16.
std::vector<std::string> CliTypeNames()
{
    std::vector<std::string> names = TypeNames();
    const std::vector<std::string> cmos = CmosNames();
    names.insert(names.end(), cmos.begin(), cmos.end());
    return names;
}

std::vector<std::string> CliActionNames()
{
    return ColumnOf(g_DialogActions, &DialogAction::CliName);
}

// Like the three questions below, this gives false for an unknown or empty action, so it may be
// asked before an action is known to be valid.
bool IsSaveAction(std::string_view action)
{
    const DialogAction* found = FindDialogAction(action);
    return found != nullptr && found->File == FileUse::Writes;
}

bool IsCompareAction(std::string_view action)
{
    const DialogAction* found = FindDialogAction(action);
    return found != nullptr && found->Compare;
}

// A burn is recognised by the SecondResult of its burner action, not by its name or code, so a new
// action with that property counts as a burn here and is allowed --verify.
bool IsBurnAction(std::string_view action)
{
    const DialogAction* found = FindDialogAction(action);
    return found != nullptr && BurnerActionOf(*found).SecondResult;
}

bool ReadsFileAction(std::string_view action)
{
    const DialogAction* found = FindDialogAction(action);
    return found != nullptr && found->File == FileUse::Reads;
}
