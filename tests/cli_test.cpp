// eprom-burner-cli as a process: its command line, its output and its exit status, against the
// burner emulator built into it and against one on a pseudo-terminal of this process.
#include "support/FileSizeLimit.h"
#include "support/PseudoTerminal.h"
#include "support/RandomImage.h"
#include "support/TempDir.h"

#include "burner-sim/BurnerSim.h"
#include "images/ImageFormats.h"
#include "programs/main_cli_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
struct Outcome
{
    int status = -1;
    std::string out;
    std::string err;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start))
    {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// What a file-system object is, as far as a run may change it: its type, mode, bytes (a regular
// file's) or the text of its link.
struct ObjectState
{
    bool exists = false;
    mode_t mode = 0;
    std::string content;

    bool operator==(const ObjectState&) const = default;
};

ObjectState StateOf(const std::string& path)
{
    ObjectState state;
    struct stat status
    {
    };
    if (lstat(path.c_str(), &status) != 0)
        return state;
    state.exists = true;
    state.mode = status.st_mode;
    if (S_ISLNK(status.st_mode))
        state.content = std::filesystem::read_symlink(path).string();
    else if (S_ISREG(status.st_mode))
    {
        std::ifstream file(path, std::ios::binary);
        state.content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return state;
}

// What the program printed on the descriptor up to the first text, or up to its end (or 30 s of
// silence) when that never comes.
std::string ReadUntil(int descriptor, const std::string& text)
{
    std::string printed;
    while (printed.find(text) == std::string::npos)
    {
        pollfd readable{descriptor, POLLIN, 0};
        char bytes[256];
        ssize_t count = 0;
        if (poll(&readable, 1, 30000) != 1 || (count = read(descriptor, bytes, sizeof bytes)) <= 0)
            break;
        printed.append(bytes, static_cast<size_t>(count));
    }
    return printed;
}

bool IsLink(const std::string& path)
{
    struct stat status
    {
    };
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool MakeSocket(const std::string& path)
{
    const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (descriptor < 0 || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(descriptor);
    return bound;
}

std::vector<std::string> UnfinishedFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (name.find("EpromBurner-save") != std::string::npos || name.ends_with(".new"))
            names.push_back(name);
    }
    return names;
}

// The program is copied into the test's folder, so that its settings file (next to it) and its
// debug file are the test's own; home, cache and configuration folders are there as well.
class CliTest : public testing::Test
{
protected:
    CliTest() : m_Folder("eprom-cli")
    {
        m_Program = m_Folder.File("program/eprom-burner-cli");
        m_Folder.MakeFolder("program");
        m_Folder.MakeFolder("tmp");
        std::filesystem::copy_file(EPROM_BURNER_CLI, m_Program);
    }

    // input: the file that standard input reads, if any.
    Outcome Run(const std::vector<std::string>& arguments, const std::string& input = "") const
    {
        const std::string outPath = m_Folder.File("stdout.txt");
        const std::string errPath = m_Folder.File("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!input.empty())
            posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        Outcome outcome;
        outcome.status = Wait(Spawn(arguments, actions));
        posix_spawn_file_actions_destroy(&actions);
        outcome.out = m_Folder.Read("stdout.txt");
        outcome.err = m_Folder.Read("stderr.txt");
        return outcome;
    }

    // Starts the program with the test's folders as home, cache, configuration, data and temporary
    // folders.
    pid_t Spawn(const std::vector<std::string>& arguments, const posix_spawn_file_actions_t& actions) const
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string variable = *entry;
            if (variable.rfind("HOME=", 0) != 0 && variable.rfind("XDG_", 0) != 0 &&
                variable.rfind("TMPDIR=", 0) != 0)
                environment.push_back(variable);
        }
        environment.push_back("HOME=" + m_Folder.Path());
        environment.push_back("XDG_CACHE_HOME=" + m_Folder.File("cache"));
        environment.push_back("XDG_CONFIG_HOME=" + m_Folder.File("config"));
        environment.push_back("XDG_DATA_HOME=" + m_Folder.File("data"));
        environment.push_back("TMPDIR=" + m_Folder.File("tmp"));

        std::vector<std::string> argumentTexts{m_Program};
        argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& text : argumentTexts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& text : environment)
            envp.push_back(text.data());
        envp.push_back(nullptr);
        pid_t child = 0;
        return posix_spawn(&child, m_Program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0
                   ? child
                   : -1;
    }

    // The exit status, or -1 when the program did not exit by itself.
    static int Wait(pid_t child)
    {
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Starts the program with standard output into a pipe, whose reading end output receives, and
    // standard error into stderr.txt.
    pid_t SpawnReading(const std::vector<std::string>& arguments, int& output) const
    {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return -1;
        const std::string errPath = m_Folder.File("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const pid_t child = Spawn(arguments, actions);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        output = out[0];
        return child;
    }

    // The staging folders in the run's temporary folder.
    std::vector<std::string> StagingFolders() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder.File("tmp")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string SimFolder() const { return m_Folder.File("sim"); }
    std::string Simulate() const { return "--simulate=" + SimFolder(); }

    TempDir m_Folder;
    std::string m_Program;
};

TEST_F(CliTest, HelpAndVersion)
{
    const Outcome help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: eprom-burner-cli [OPTION]... ACTION\n", 0), 0u);
    for (const char* option :
         {"--simulate[=DIR]", "--format FORMAT", "--pad", "--offset ADDRESS", "--fill XX", "--byte-lane LANE",
          "--verify", "--diff[=N]", "--checksum", "--quiet", "--list-ports"})
        EXPECT_NE(help.out.find(std::string("\n  ") + option + " "), std::string::npos) << option;

    const Outcome version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "eprom-burner-cli 1.0\n");
}

// The completion as bash runs it, with the one helper it takes from bash-completion stubbed: after
// --type every type and CMOS name the program takes, after --format every format, in place of an
// action every action.
TEST_F(CliTest, TheCompletionOffersTheTypesFormatsAndActionsTheProgramTakes)
{
    ASSERT_TRUE(m_Folder.Write("complete.sh", R"(_init_completion() {
    cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}; split=false
}
source "$1"
COMP_WORDS=(eprom-burner-cli --type ""); COMP_CWORD=2; _eprom_burner_cli; echo "${COMPREPLY[*]}"
COMP_WORDS=(eprom-burner-cli --format ""); COMP_CWORD=2; _eprom_burner_cli; echo "${COMPREPLY[*]}"
COMP_WORDS=(eprom-burner-cli --quiet ""); COMP_CWORD=2; _eprom_burner_cli; echo "${COMPREPLY[*]}"
)"));
    const std::string command =
        "bash " + m_Folder.File("complete.sh") + " " EPROM_COMPLETION " > " + m_Folder.File("offered.txt");
    ASSERT_EQ(std::system(command.c_str()), 0);

    const auto words = [](const std::vector<std::string>& names)
    {
        std::string text;
        for (const std::string& name : names)
            text += (text.empty() ? "" : " ") + name;
        return text;
    };
    const std::vector<std::string> offered = Lines(m_Folder.Read("offered.txt"));
    EXPECT_EQ(offered, (std::vector<std::string>{words(CliTypeNames()), ImageFormatNames(" "),
                                                 words(CliActionNames())}));
    EXPECT_NE(offered.front().find(" 2732A "), std::string::npos);
    EXPECT_NE(offered.front().find(" 27C256"), std::string::npos);
}

TEST_F(CliTest, AWrongCommandLineIsAUsageError)
{
    const std::vector<std::vector<std::string>> wrong{
        {},
        {"read"},
        {"blankcheck", "erase"},
        {"--colour", "blankcheck"},
        {"--bitrate", "fast", "blankcheck"},
        {"--bitrate", "0", "blankcheck"},
        {"--type", "27C32A", "blankcheck"},
        {"--verify", "compare-copy"},
        {"--diff", "save-master"},
        {"--diff=many", "compare-copy"},
        {"--checksum", "blankcheck"},
        {"--format", "elf", "burn-fast"},
        {"--quiet=yes", "blankcheck"},
        {"--type", "2717", "blankcheck"},
        {"blankcheck", "--port"},
        {"--debug=yes", "blankcheck"},
        {"--port", "ttyS0", "--simulate", "blankcheck"},
        {"--offset", "0x", "burn-fast"},
        {"--offset", "0x100000000", "burn-fast"},
        {"--offset", "-1", "burn-fast"},
        {"--fill", "100", "burn-fast"},
        {"--fill", "0xG0", "burn-fast"},
        {"--byte-lane", "both", "burn-fast"},
        {"--byte-lane", "even", "blankcheck"},
        {"--offset=0x1000", "erase"},
    };
    for (const std::vector<std::string>& arguments : wrong)
    {
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.status, 64) << testing::PrintToString(arguments);
        EXPECT_EQ(outcome.err.rfind("eprom-burner-cli: ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find("Try 'eprom-burner-cli --help'."), std::string::npos);
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_FALSE(m_Folder.Exists("program/EpromBurner.ini"));
}

TEST_F(CliTest, ASaveFromTheSimulatedBurnerPrintsEveryStatusTextAndWritesTheFile)
{
    const std::string chip = RandomImage(2048, 1);
    ASSERT_TRUE(m_Folder.Write("sim/master.bin", chip));
    const Outcome outcome =
        Run({"--type", "2716", "--file", m_Folder.File("image.bin"), Simulate(), "save-master"});

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(Lines(outcome.out),
              (std::vector<std::string>{"Sending command...", "Command successfully executed.",
                                        "Reading data  0%", "Command successfully executed.",
                                        "Reading data  25%", "Command successfully executed.",
                                        "Reading data  50%", "Command successfully executed.",
                                        "Reading data  75%", "Eprom content successfully saved to file."}));
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(m_Folder.Read("image.bin") == chip);
}

// The simulated chips live on in the folder: what one run burns, the next one reads. The exit
// status tells success, a negative answer and a failure apart.
TEST_F(CliTest, TheSimulatedChipsKeepWhatARunDidAndTheExitStatusTellsTheResult)
{
    const std::string image = RandomImage(8192, 2);
    ASSERT_TRUE(m_Folder.Write("image.bin", image));
    const std::vector<std::string> common{"--type", "2764", "--file", m_Folder.File("image.bin"), Simulate()};
    auto run = [&](const std::string& action)
    {
        std::vector<std::string> arguments = common;
        arguments.push_back(action);
        return Run(arguments);
    };

    Outcome outcome = run("blankcheck");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(Lines(outcome.out).back(), "Command successfully executed.");

    outcome = run("burn-fast");
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    EXPECT_EQ(Lines(outcome.out).back(), "Command successfully executed.");
    EXPECT_EQ(outcome.out.find("Burning in progress..."), std::string::npos);
    EXPECT_TRUE(m_Folder.Read("sim/copy.bin") == image);

    outcome = run("compare-copy");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(Lines(outcome.out).back(), "Compare Result: Eprom and file are equal.");

    outcome = run("blankcheck");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(Lines(outcome.out).back(), "Blankcheck result: Eprom not empty.");

    outcome = run("compare-master");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(Lines(outcome.out).back().rfind("Compare Result: Eprom and file differ in ", 0), 0u);

    // Burning the same image again needs no bit to become 1; a different one does.
    ASSERT_TRUE(m_Folder.Write("image.bin", RandomImage(8192, 3)));
    outcome = run("burn-slow");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(Lines(outcome.out).back(), "Error: Eprom could not be burned.");
}

// A burn that the simulated chip's file cannot keep (a disk that is full after two blocks here; a
// folder that may not be written is the same to the program) fails at the block that finds the disk
// full, and the chip holds what its file holds.
TEST_F(CliTest, ASimulatedChipThatCannotBeStoredFailsTheBurn)
{
    ASSERT_TRUE(m_Folder.Write("sim/copy.bin", ""));
    const std::string image = RandomImage(2048, 23);
    ASSERT_TRUE(m_Folder.Write("image.bin", image));
    Outcome outcome;
    {
        const FileSizeLimit nearlyFull(1024);
        outcome = Run({"--type", "2716", "--file", m_Folder.File("image.bin"), Simulate(), "burn-fast"});
    }
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(Lines(outcome.out).back(), "Error: Eprom could not be burned.");
    EXPECT_NE(outcome.err.find("burner-sim: cannot write " + m_Folder.File("sim/copy.bin")),
              std::string::npos)
        << outcome.err;
    EXPECT_TRUE(m_Folder.Read("sim/copy.bin") == image.substr(0, 1024));
}

// A chip file that is no regular file (a FIFO would hold the open until a writer comes) is
// refused before anything starts.
TEST_F(CliTest, ASimulatedChipFileThatIsNoRegularFileIsRefused)
{
    ASSERT_TRUE(m_Folder.MakeFolder("sim"));
    ASSERT_EQ(mkfifo(m_Folder.File("sim/master.bin").c_str(), 0600), 0);
    const Outcome outcome = Run({"--type", "2716", Simulate(), "blankcheck"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err,
              "eprom-burner-cli: the simulated burner cannot start: " + m_Folder.File("sim/master.bin") +
                  " is not a regular file, not an EPROM image\n");
    EXPECT_EQ(outcome.out, "");
}

TEST_F(CliTest, ARefusalGoesToStandardErrorAsItsMessageBox)
{
    Outcome outcome =
        Run({"--type", "2716", "--file", m_Folder.File("missing.bin"), Simulate(), "compare-copy"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "Error: The specified file does not exist.\n");
    EXPECT_EQ(outcome.out, "");

    // Erase is offered for a 2816 only.
    outcome = Run({"--type", "2716", Simulate(), "erase"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "Error: No action selected.\n");

    outcome = Run({"--port", "ttyNOSUCH", "--type", "2716", "blankcheck"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err,
              "Error: The port could not be opened !\nProbably it is in use or wrong parameters.\n"
              "The system cannot find the file specified: /dev/ttyNOSUCH.\n");
}

TEST_F(CliTest, A2816IsErased)
{
    ASSERT_TRUE(m_Folder.Write("sim/copy.bin", RandomImage(2048, 4)));
    const Outcome outcome = Run({"--type", "2816", Simulate(), "erase"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(Lines(outcome.out),
              (std::vector<std::string>{"Sending command...", "Command successfully executed."}));
    EXPECT_TRUE(m_Folder.Read("sim/copy.bin") == std::string(2048, '\xFF'));
}

// The settings a run was given are stored beside the program and used by the next run; the
// debug switch among them.
TEST_F(CliTest, OptionsAreStoredAsTheWindowStoresThemAndUsedByTheNextRun)
{
    Outcome outcome = Run({"--type", "27128", "--bitrate", "2400", "--debug", Simulate(), "blankcheck"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::string ini = m_Folder.Read("program/EpromBurner.ini");
    EXPECT_NE(ini.find("EpromType=27128     ( 21 V )\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Bitrate=2400\r\n"), std::string::npos);
    EXPECT_NE(ini.find("DebugActive=TRUE\r\n"), std::string::npos);
    EXPECT_TRUE(m_Folder.Exists("program/EpromBurner-Debug.htm"));

    outcome = Run({"--no-debug", "--file", "image.bin", Simulate(), "blankcheck"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::string changed = m_Folder.Read("program/EpromBurner.ini");
    EXPECT_NE(changed.find("DebugActive=FALSE\r\n"), std::string::npos);
    // A relative path is stored as the full one, from the folder the program ran in.
    EXPECT_NE(changed.find("File=" + std::filesystem::current_path().string() + "/image.bin\r\n"),
              std::string::npos)
        << changed;
}

// Settings that cannot be stored give one line on standard error; the run's result is its own.
TEST_F(CliTest, SettingsThatCannotBeStoredAreToldOnceOnStandardError)
{
    struct Case
    {
        const char* name;
        std::string content;
        mode_t mode;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"ReadOnly", "[Settings]\r\nBitrate=2400\r\n", 0444, "Access is denied."},
        {"NulByte", std::string("[Settings]\r\nBitrate=2400\r\n\0[Mine]\r\n", 35), 0644,
         "The data is invalid."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string ini = m_Folder.File("program/EpromBurner.ini");
        std::filesystem::remove(ini);
        ASSERT_TRUE(m_Folder.Write("program/EpromBurner.ini", c.content));
        ASSERT_EQ(chmod(ini.c_str(), c.mode), 0);
        const Outcome outcome = Run({"--type", "2716", "--bitrate", "9600", Simulate(), "blankcheck"});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(Lines(outcome.out).back(), "Command successfully executed.");
        EXPECT_EQ(outcome.err,
                  std::string("eprom-burner-cli: The settings could not be stored: ") + c.reason + "\n");
        EXPECT_TRUE(m_Folder.Read("program/EpromBurner.ini") == c.content);
    }
}

TEST_F(CliTest, WithoutAFolderTheSimulatedChipsLiveInTheUserCache)
{
    const Outcome outcome =
        Run({"--type", "2532", "--file", m_Folder.File("image.bin"), "--simulate", "save-copy"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(m_Folder.Read("image.bin") == std::string(4096, '\xFF'));
    EXPECT_TRUE(std::filesystem::is_directory(m_Folder.File("cache/eprom-burner/simulated-burner")));
}

// A burner on a serial port named by its device path; the port is stored and a later run without
// --port uses it although the port discovery does not list it.
TEST_F(CliTest, APortGivenByItsPathIsUsedAndStored)
{
    BurnerSimConfig config;
    config.MasterImage = m_Folder.File("master.bin");
    config.Faults.Result[0] = 134;
    BurnerSim sim(config);
    std::string error;
    ASSERT_TRUE(sim.Start(error)) << error;

    Outcome outcome = Run({"--port", sim.PortName(), "--type", "2716", "blankcheck"});
    EXPECT_EQ(outcome.status, 2) << outcome.err;
    EXPECT_EQ(Lines(outcome.out),
              (std::vector<std::string>{"Sending command...", "Error: Eprom is not empty."}));

    ASSERT_TRUE(m_Folder.Write("image.bin", RandomImage(2048, 5)));
    outcome = Run({"--file", m_Folder.File("image.bin"), "burn-fast"});
    EXPECT_EQ(outcome.status, 2) << outcome.err;
    EXPECT_EQ(Lines(outcome.out),
              (std::vector<std::string>{"Burning data  0%", "Error: Eprom is not empty."}));
}

// Ctrl-C in the middle of a save ends the action as closing the window does: the old file stays as
// it was, no unfinished file is left, and the run does not count as done.
TEST_F(CliTest, AnInterruptedSaveKeepsTheOldFileAndFails)
{
    BurnerSimConfig config;
    config.Faults.Delay = std::chrono::milliseconds(100);
    BurnerSim sim(config);
    std::string error;
    ASSERT_TRUE(sim.Start(error)) << error;
    const std::string old = RandomImage(32768, 7);
    ASSERT_TRUE(m_Folder.Write("image.bin", old));

    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const std::string errPath = m_Folder.File("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t child = Spawn(
        {"--port", sim.PortName(), "--type", "27256", "--file", m_Folder.File("image.bin"), "save-master"},
        actions);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    ASSERT_GT(child, 0);

    // Once the first block is in, the action is running.
    const std::string printed = ReadUntil(out[0], "Reading data  0%");
    EXPECT_NE(printed.find("Reading data  0%"), std::string::npos) << printed;
    kill(child, SIGINT);
    EXPECT_EQ(Wait(child), 2);
    close(out[0]);

    EXPECT_NE(m_Folder.Read("stderr.txt").find("interrupted"), std::string::npos);
    EXPECT_TRUE(m_Folder.Read("image.bin") == old);
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder.Path()))
        EXPECT_EQ(entry.path().filename().string().find("EpromBurner-save"), std::string::npos)
            << entry.path();
}
// A reader that leaves (eprom-burner-cli ... | head -1) ends the burn as Ctrl-C does: the write
// into the closed pipe is an error, told on standard error, and the rest is not burned.
TEST_F(CliTest, AStatusReaderThatLeavesEndsTheBurnWithAnError)
{
    BurnerSimConfig config;
    config.CopyImage = m_Folder.File("copy.bin");
    config.Faults.Delay = std::chrono::milliseconds(100);
    BurnerSim sim(config);
    std::string error;
    ASSERT_TRUE(sim.Start(error)) << error;
    ASSERT_TRUE(m_Folder.Write("image.bin", RandomImage(32768, 21)));

    int output = -1;
    const pid_t child = SpawnReading(
        {"--port", sim.PortName(), "--type", "27256", "--file", m_Folder.File("image.bin"), "burn-fast"},
        output);
    ASSERT_GT(child, 0);
    EXPECT_EQ(ReadUntil(output, "\n"), "Burning data  0%\n");
    close(output);
    EXPECT_EQ(Wait(child), 2);
    EXPECT_EQ(m_Folder.Read("stderr.txt"), "eprom-burner-cli: Error writing standard output: Broken pipe\n");
    EXPECT_LT(m_Folder.Read("copy.bin").size(), 32768u);
}

TEST_F(CliTest, ASaveIntoAPipeWhoseReaderLeftFails)
{
    ASSERT_TRUE(m_Folder.Write("sim/master.bin", RandomImage(2048, 22)));
    int output = -1;
    const pid_t child = SpawnReading({"--type", "2716", "--file", "-", Simulate(), "save-master"}, output);
    ASSERT_GT(child, 0);
    close(output);
    EXPECT_EQ(Wait(child), 2);
    const std::vector<std::string> status = Lines(m_Folder.Read("stderr.txt"));
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), "Error: Error writing the specified file.");
    EXPECT_EQ(std::count(status.begin(), status.end(), "Eprom content successfully saved to file."), 0);
}

// A save that this program writes itself (standard output, a record file) says that it succeeded
// only once the file is written; one that cannot be written (a full device, a full disk) says that,
// and nothing else of the save, also when quiet.
TEST_F(CliTest, ASaveThatCannotBeWrittenNeverSaysItWasSaved)
{
    ASSERT_TRUE(m_Folder.Write("sim/master.bin", RandomImage(2048, 25)));
    ASSERT_TRUE(m_Folder.Write("image.hex", ":00000001FF\n"));
    const std::string failed = "Error: Error writing the specified file.\n";
    const auto saveToFullDevice = [this](const std::vector<std::string>& more)
    {
        std::vector<std::string> arguments{"--type", "2716", "--file", "-", Simulate(), "save-master"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        const std::string errPath = m_Folder.File("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        Outcome outcome;
        outcome.status = Wait(Spawn(arguments, actions));
        posix_spawn_file_actions_destroy(&actions);
        outcome.err = m_Folder.Read("stderr.txt");
        return outcome;
    };

    Outcome outcome = saveToFullDevice({});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(Lines(outcome.err).back() + "\n", failed);
    EXPECT_EQ(outcome.err.find("successfully saved"), std::string::npos) << outcome.err;
    outcome = saveToFullDevice({"--quiet"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, failed);

    for (const char* quiet : {"--no-debug", "--quiet"})
    {
        SCOPED_TRACE(quiet);
        {
            const FileSizeLimit nearlyFull(4096);
            outcome = Run(
                {"--type", "2716", "--file", m_Folder.File("image.hex"), Simulate(), quiet, "save-master"});
        }
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, failed);
        EXPECT_EQ(outcome.out.find("successfully saved"), std::string::npos) << outcome.out;
        EXPECT_EQ(m_Folder.Read("image.hex"), ":00000001FF\n");
    }
}

// A hang-up ends a save that goes through a staged image as Ctrl-C does: the old file stays, and
// the staging folder goes with the run.
TEST_F(CliTest, AHangUpEndsAStagedSaveAndTheStagingFolderGoes)
{
    BurnerSimConfig config;
    config.Faults.Delay = std::chrono::milliseconds(100);
    BurnerSim sim(config);
    std::string error;
    ASSERT_TRUE(sim.Start(error)) << error;
    ASSERT_TRUE(m_Folder.Write("image.hex", ":00000001FF\n"));

    int output = -1;
    const pid_t child = SpawnReading(
        {"--port", sim.PortName(), "--type", "27256", "--file", m_Folder.File("image.hex"), "save-master"},
        output);
    ASSERT_GT(child, 0);
    const std::string printed = ReadUntil(output, "Reading data  0%");
    EXPECT_NE(printed.find("Reading data  0%"), std::string::npos) << printed;
    EXPECT_EQ(StagingFolders().size(), 1u);
    kill(child, SIGHUP);
    EXPECT_EQ(Wait(child), 2);
    close(output);
    EXPECT_NE(m_Folder.Read("stderr.txt").find("interrupted"), std::string::npos);
    EXPECT_EQ(m_Folder.Read("image.hex"), ":00000001FF\n");
    EXPECT_TRUE(StagingFolders().empty());
}

// A run killed where it stands leaves its staging folder; the next run that stages removes it,
// while the folder of a run that is still going stays.
TEST_F(CliTest, AKilledRunsStagingFolderIsRemovedByTheNextRunWhileARunningOneKeepsItsOwn)
{
    BurnerSimConfig slow;
    slow.Faults.Delay = std::chrono::milliseconds(100);
    BurnerSim killedSim(slow);
    BurnerSim runningSim(slow);
    std::vector<int> outputs;
    const auto startStagedSave = [&](BurnerSim& sim, pid_t& child)
    {
        std::string error;
        ASSERT_TRUE(sim.Start(error)) << error;
        int output = -1;
        child = SpawnReading({"--port", sim.PortName(), "--type", "27256", "--file",
                              m_Folder.File("image.hex"), "save-master"},
                             output);
        outputs.push_back(output);
        ASSERT_GT(child, 0);
        const std::string printed = ReadUntil(output, "Reading data  0%");
        ASSERT_NE(printed.find("Reading data  0%"), std::string::npos) << printed;
    };
    pid_t running = 0;
    pid_t killed = 0;
    ASSERT_NO_FATAL_FAILURE(startStagedSave(runningSim, running));
    const std::vector<std::string> kept = StagingFolders();
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(startStagedSave(killedSim, killed));
    kill(killed, SIGKILL);
    EXPECT_EQ(Wait(killed), -1);
    ASSERT_EQ(StagingFolders().size(), 2u);

    const Outcome outcome =
        Run({"--type", "2716", "--file", m_Folder.File("saved.hex"), Simulate(), "save-master"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(StagingFolders(), kept);
    kill(running, SIGKILL);
    Wait(running);
    for (const int output : outputs)
        close(output);
}

// A record file reaches the dialog as a raw image made in the temporary folder; the settings keep
// the user's file all the while, so that a run killed in the middle of its action leaves it there.
TEST_F(CliTest, ARecordFileStaysTheStoredFileWhileTheActionRunsAndAfterAKill)
{
    ASSERT_TRUE(m_Folder.Write("image.hex", ":0400100001020304E2\r\n:00000001FF\r\n"));
    BurnerSimConfig config;
    config.Faults.Delay = std::chrono::milliseconds(100);
    BurnerSim sim(config);
    std::string error;
    ASSERT_TRUE(sim.Start(error)) << error;
    for (const auto& [file, action, running] : {std::tuple{"image.hex", "burn-fast", "Burning data  0%"},
                                                std::tuple{"saved.s19", "save-master", "Reading data  0%"}})
    {
        SCOPED_TRACE(action);
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const pid_t child = Spawn(
            {"--port", sim.PortName(), "--type", "2716", "--file", m_Folder.File(file), action}, actions);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        ASSERT_GT(child, 0);

        EXPECT_NE(ReadUntil(out[0], running).find(running), std::string::npos);
        const std::string stored = "File=" + m_Folder.File(file) + "\r\n";
        EXPECT_NE(m_Folder.Read("program/EpromBurner.ini").find(stored), std::string::npos);
        kill(child, SIGKILL);
        EXPECT_EQ(Wait(child), -1);
        close(out[0]);
        const std::string settings = m_Folder.Read("program/EpromBurner.ini");
        EXPECT_NE(settings.find(stored), std::string::npos) << settings;
        EXPECT_EQ(settings.find(m_Folder.File("tmp")), std::string::npos) << settings;
    }
}

constexpr const char* CANNOT_OPEN = "Error: The specified file could not be opened.\n";

// A target that is no regular file, or that is the program's own settings or debug file however it
// is named, is refused before the port opens; the object and whatever a link leads to stay as they
// were, and nothing unfinished is left.
TEST_F(CliTest, WhatNoImageMayReplaceIsRefusedAndStaysAsItWas)
{
    struct Case
    {
        const char* name;
        const char* action;
        // Makes the object; false when this system does not allow it (the case is skipped).
        std::function<bool(const TempDir&)> make;
        const char* target;
        std::vector<std::string> kept;    // objects whose state must not change
        std::vector<std::string> options; // beside the file and the action
    };
    const std::string ini = "program/EpromBurner.ini";
    const std::string debug = "program/EpromBurner-Debug.htm";
    const std::vector<Case> cases = {
        {"CharacterDevice",
         "save-master",
         [](const TempDir& f) { return mknod(f.File("zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0; },
         "zero",
         {"zero"},
         {}},
        {"Fifo",
         "save-master",
         [](const TempDir& f) { return mkfifo(f.File("fifo").c_str(), 0644) == 0; },
         "fifo",
         {"fifo"},
         {}},
        {"Socket",
         "save-master",
         [](const TempDir& f) { return MakeSocket(f.File("socket")); },
         "socket",
         {"socket"},
         {}},
        {"LinkToAFifo",
         "save-master",
         [](const TempDir& f)
         { return mkfifo(f.File("fifo").c_str(), 0644) == 0 && symlink("fifo", f.File("out").c_str()) == 0; },
         "out",
         {"fifo", "out"},
         {}},
        {"DanglingLink",
         "save-master",
         [](const TempDir& f) { return symlink("missing.bin", f.File("dangling").c_str()) == 0; },
         "dangling",
         {"dangling", "missing.bin"},
         {}},
        {"LinkToTheSettingsFile",
         "save-master",
         [](const TempDir& f)
         { return symlink(f.File("program/EpromBurner.ini").c_str(), f.File("ini").c_str()) == 0; },
         "ini",
         {"ini"},
         {}},
        {"HardLinkToTheSettingsFile",
         "save-master",
         [](const TempDir& f)
         { return link(f.File("program/EpromBurner.ini").c_str(), f.File("ini").c_str()) == 0; },
         "ini",
         {},
         {}},
        {"TheSettingsFile",
         "save-master",
         [](const TempDir&) { return true; },
         "program/EpromBurner.ini",
         {},
         {}},
        {"TheDebugFile",
         "save-master",
         [](const TempDir&) { return true; },
         "program/EpromBurner-Debug.htm",
         {},
         {}},
        {"IntelHexOntoTheSettingsFile",
         "save-master",
         [](const TempDir&) { return true; },
         "program/EpromBurner.ini",
         {},
         {"--format", "ihex"}},
        {"SRecordOntoTheDebugFile",
         "save-master",
         [](const TempDir&) { return true; },
         "program/EpromBurner-Debug.htm",
         {},
         {"--format", "srec"}},
        {"HexLinkToTheSettingsFile",
         "save-master",
         [](const TempDir& f)
         { return symlink(f.File("program/EpromBurner.ini").c_str(), f.File("ini.hex").c_str()) == 0; },
         "ini.hex",
         {"ini.hex"},
         {}},
        {"S19LinkToTheDebugFile",
         "save-master",
         [](const TempDir& f) {
             return symlink(f.File("program/EpromBurner-Debug.htm").c_str(), f.File("debug.s19").c_str()) ==
                    0;
         },
         "debug.s19",
         {"debug.s19"},
         {}},
        {"CompareWithADevice",
         "compare-master",
         [](const TempDir& f) { return mknod(f.File("zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0; },
         "zero",
         {"zero"},
         {}},
        {"BurnFromAFifo",
         "burn-fast",
         [](const TempDir& f) { return mkfifo(f.File("fifo").c_str(), 0644) == 0; },
         "fifo",
         {"fifo"},
         {}},
    };
    const std::string chip = RandomImage(2048, 11);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case beside a new settings file and the debug file of a first run.
        std::filesystem::remove_all(m_Folder.File("program/EpromBurner.ini"));
        ASSERT_TRUE(m_Folder.Write("sim/master.bin", chip));
        ASSERT_EQ(Run({"--type", "2716", "--debug", Simulate(), "blankcheck"}).status, 0);
        for (const char* name :
             {"zero", "fifo", "socket", "out", "dangling", "ini", "missing.bin", "ini.hex", "debug.s19"})
            std::filesystem::remove(m_Folder.File(name));
        if (!c.make(m_Folder))
        {
            std::printf("[  SKIPPED ] %s: the object cannot be made here\n", c.name);
            continue;
        }
        std::vector<ObjectState> before;
        for (const std::string& name : c.kept)
            before.push_back(StateOf(m_Folder.File(name)));

        std::vector<std::string> arguments = {"--type", "2716", "--debug", "--file", m_Folder.File(c.target)};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {Simulate(), c.action});
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, CANNOT_OPEN);
        EXPECT_EQ(outcome.out.find("Sending command..."), std::string::npos) << outcome.out;
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_TRUE(StateOf(m_Folder.File(c.kept[i])) == before[i]) << c.kept[i];
        // The program's own files are still its own and hold no image. A run refused before its
        // action makes no debug file (the last one went to the trash at its start).
        EXPECT_TRUE(m_Folder.Read(ini).starts_with("; EpromBurner.ini\r\n"));
        EXPECT_FALSE(IsLink(m_Folder.File(ini)));
        EXPECT_TRUE(!m_Folder.Exists(debug) || m_Folder.Read(debug).starts_with("<html>"));
        EXPECT_TRUE(UnfinishedFilesIn(m_Folder.Path()).empty());
        EXPECT_TRUE(UnfinishedFilesIn(m_Folder.File("program")).empty());
    }
}

// A save to a link replaces the file at the end of the links, in its own folder; every link stays
// a link, and the file keeps its mode.
TEST_F(CliTest, ASaveThroughLinksReplacesTheirTargetAndKeepsTheLinks)
{
    const std::string chip = RandomImage(2048, 12);
    ASSERT_TRUE(m_Folder.Write("sim/master.bin", chip));
    ASSERT_TRUE(m_Folder.Write("images/image.bin", "the previous image"));
    ASSERT_EQ(chmod(m_Folder.File("images/image.bin").c_str(), 0640), 0);
    ASSERT_TRUE(m_Folder.MakeFolder("links"));
    ASSERT_EQ(symlink("../images/image.bin", m_Folder.File("links/second").c_str()), 0);
    ASSERT_EQ(symlink(m_Folder.File("links/second").c_str(), m_Folder.File("first").c_str()), 0);

    const Outcome outcome =
        Run({"--type", "2716", "--file", m_Folder.File("first"), Simulate(), "save-master"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(m_Folder.Read("images/image.bin") == chip);
    EXPECT_EQ(std::filesystem::read_symlink(m_Folder.File("first")).string(), m_Folder.File("links/second"));
    EXPECT_EQ(std::filesystem::read_symlink(m_Folder.File("links/second")).string(), "../images/image.bin");
    EXPECT_EQ(StateOf(m_Folder.File("images/image.bin")).mode & 07777, 0640u);
    for (const char* folder : {"", "links", "images"})
        EXPECT_TRUE(UnfinishedFilesIn(m_Folder.File(folder)).empty()) << folder;
}

// A settings file, a debug file and a probe's name that are links: the settings reach the link's
// target and the link stays; the old debug file goes to the trash as the link it is, and its
// read-only target keeps its bytes and its mode; nothing that a start-up step could find under a
// fixed name is followed.
TEST_F(CliTest, LinkedProgramFilesStayLinksAndTheirTargetsKeepTheirMode)
{
    ASSERT_TRUE(
        m_Folder.Write("stored/settings.ini", "; EpromBurner.ini\r\n\r\n[Settings]\r\nBitrate=2400\r\n"));
    ASSERT_EQ(symlink(m_Folder.File("stored/settings.ini").c_str(),
                      m_Folder.File("program/EpromBurner.ini").c_str()),
              0);
    ASSERT_TRUE(m_Folder.Write("victim", "kept"));
    ASSERT_EQ(symlink(m_Folder.File("victim").c_str(), m_Folder.File("program/.EpromBurner-probe").c_str()),
              0);
    ASSERT_TRUE(m_Folder.Write("old-debug.htm", "the old debug file"));
    ASSERT_EQ(chmod(m_Folder.File("old-debug.htm").c_str(), 0444), 0);
    ASSERT_EQ(symlink(m_Folder.File("old-debug.htm").c_str(),
                      m_Folder.File("program/EpromBurner-Debug.htm").c_str()),
              0);
    const ObjectState victim = StateOf(m_Folder.File("victim"));
    const ObjectState oldDebug = StateOf(m_Folder.File("old-debug.htm"));

    const Outcome outcome = Run({"--type", "2716", "--debug", Simulate(), "blankcheck"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;

    EXPECT_TRUE(IsLink(m_Folder.File("program/EpromBurner.ini")));
    const std::string settings = m_Folder.Read("stored/settings.ini");
    EXPECT_NE(settings.find("Bitrate=2400\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("EpromType=2716"), std::string::npos) << settings;
    EXPECT_NE(settings.find("DebugActive=TRUE\r\n"), std::string::npos) << settings;
    EXPECT_TRUE(StateOf(m_Folder.File("victim")) == victim);
    EXPECT_TRUE(IsLink(m_Folder.File("program/.EpromBurner-probe")));
    EXPECT_TRUE(StateOf(m_Folder.File("old-debug.htm")) == oldDebug);
    EXPECT_TRUE(IsLink(m_Folder.File("data/Trash/files/EpromBurner-Debug.htm")));
    EXPECT_FALSE(IsLink(m_Folder.File("program/EpromBurner-Debug.htm")));
    EXPECT_TRUE(m_Folder.Read("program/EpromBurner-Debug.htm").starts_with("<html>"));
    for (const char* folder : {"program", "stored"})
        EXPECT_TRUE(UnfinishedFilesIn(m_Folder.File(folder)).empty()) << folder;
}

// Another user who may write the folders keeps putting links to files of the user's at every name
// a run could write through: the names its unfinished files had before they took a random part,
// and every name the run is seen to hold open. No link redirects a save (raw or record file), a
// rewrite of the settings or the debug file: every victim keeps its bytes and its mode, and the
// image and the settings are where they belong.
TEST_F(CliTest, LinksPutInTheWayRedirectNoWrite)
{
    struct Family
    {
        const char* name;
        std::string prefix; // of the names the racer takes from /proc
        std::function<std::vector<std::string>(pid_t)> predicted;
    };
    const std::string images = m_Folder.File("images");
    const std::string program = m_Folder.File("program");
    const std::vector<Family> families = {
        {"save", images + "/.image.",
         [&](pid_t pid)
         {
             const std::string id = std::to_string(pid);
             return std::vector<std::string>{images + "/.image.bin." + id + ".EpromBurner-save",
                                             images + "/.image.hex." + id + ".new"};
         }},
        {"settings", program + "/.EpromBurner.ini.",
         [&](pid_t pid)
         { return std::vector<std::string>{program + "/.EpromBurner.ini." + std::to_string(pid) + ".new"}; }},
        {"debug file", program + "/EpromBurner-Debug.htm",
         [&](pid_t) { return std::vector<std::string>{program + "/EpromBurner-Debug.htm"}; }},
    };
    const std::string chip = RandomImage(2048, 16);
    ASSERT_TRUE(m_Folder.Write("sim/master.bin", chip));
    ASSERT_TRUE(m_Folder.MakeFolder("images"));
    const auto victimOf = [this](const Family& family)
    { return m_Folder.File(std::string("victims/") + family.name); };
    // Each run starts with the victims as they were and no link left from the run before.
    const auto restore = [&]
    {
        for (const Family& family : families)
        {
            ASSERT_TRUE(m_Folder.Write(std::string("victims/") + family.name,
                                       std::string("the ") + family.name + " victim"));
            ASSERT_EQ(chmod(victimOf(family).c_str(), 0600), 0);
        }
        for (const std::string& folder : {images, program})
        {
            for (const auto& entry : std::filesystem::directory_iterator(folder))
            {
                if (entry.is_symlink())
                    std::filesystem::remove(entry.path());
            }
        }
    };
    const auto startRacer = [&](const Family& family, pid_t child)
    {
        std::vector<std::string> arguments = {LINK_RACER, std::to_string(child), victimOf(family),
                                              family.prefix};
        for (const std::string& name : family.predicted(child))
            arguments.push_back(name);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t racer = 0;
        return posix_spawn(&racer, LINK_RACER, nullptr, nullptr, argv.data(), environ) == 0 ? racer : -1;
    };

    constexpr int RUNS = 30;
    std::vector<int> redirected(families.size(), 0);
    int misplaced = 0;
    for (int run = 0; run < RUNS; ++run)
    {
        ASSERT_NO_FATAL_FAILURE(restore());
        std::vector<ObjectState> victims;
        for (const Family& family : families)
            victims.push_back(StateOf(victimOf(family)));
        const std::string image = run % 2 == 0 ? "images/image.bin" : "images/image.hex";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_Folder.File("stdout.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, m_Folder.File("stderr.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const pid_t child =
            Spawn({"--type", "2716", "--debug", "--file", m_Folder.File(image), Simulate(), "save-master"},
                  actions);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_GT(child, 0);
        std::vector<pid_t> racers;
        for (const Family& family : families)
            racers.push_back(startRacer(family, child));
        const int status = Wait(child);
        for (const pid_t racer : racers)
        {
            ASSERT_GT(racer, 0);
            kill(racer, SIGTERM);
            waitpid(racer, nullptr, 0);
        }
        EXPECT_EQ(status, 0) << image << ": " << m_Folder.Read("stderr.txt");
        for (size_t i = 0; i < families.size(); ++i)
            redirected[i] += StateOf(victimOf(families[i])) == victims[i] ? 0 : 1;
        const std::string saved = m_Folder.Read(image);
        const bool imageInPlace = !IsLink(m_Folder.File(image)) &&
                                  (image.ends_with(".bin") ? saved == chip : saved.starts_with(":"));
        const bool settingsInPlace =
            !IsLink(m_Folder.File("program/EpromBurner.ini")) &&
            m_Folder.Read("program/EpromBurner.ini").starts_with("; EpromBurner.ini\r\n");
        misplaced += imageInPlace && settingsInPlace ? 0 : 1;
        // A settings file made a link would take the next run's settings elsewhere.
        if (IsLink(m_Folder.File("program/EpromBurner.ini")))
            std::filesystem::remove(m_Folder.File("program/EpromBurner.ini"));
    }
    for (size_t i = 0; i < families.size(); ++i)
        EXPECT_EQ(redirected[i], 0) << "runs of " << RUNS << " that wrote the " << families[i].name
                                    << " into its victim";
    EXPECT_EQ(misplaced, 0) << "runs of " << RUNS << " whose image or settings are not where they belong";
}

// A path that the settings file's line cannot hold is refused before the action: stored it would
// be dropped, and the next run would use another file. The settings stay as they were.
TEST_F(CliTest, APathTooLongForTheSettingsIsRefusedAndNothingIsStored)
{
    ASSERT_EQ(Run({"--type", "2716", "--file", m_Folder.File("image.bin"), Simulate(), "blankcheck"}).status,
              0);
    const std::string stored = m_Folder.Read("program/EpromBurner.ini");
    std::string path = m_Folder.Path();
    while (path.size() < 2100)
        path += "/" + std::string(200, 'd');
    const Outcome outcome = Run({"--type", "2716", "--file", path + "/image.bin", Simulate(), "save-master"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, CANNOT_OPEN);
    EXPECT_EQ(outcome.out, "");
    // The simulated burner's line has a new name in every run.
    const auto withoutPort = [](std::string text)
    {
        const size_t port = text.find("ComPort=");
        return port == std::string::npos ? text : text.erase(port, text.find("\r\n", port) - port);
    };
    EXPECT_EQ(withoutPort(m_Folder.Read("program/EpromBurner.ini")), withoutPort(stored));
}

// Every name Linux takes can be saved to: the unfinished file's name beside it is shortened to
// the file system's limit, differently for two names that begin alike.
TEST_F(CliTest, TheLongestFileNamesAreSaved)
{
    const std::string chip = RandomImage(2048, 13);
    ASSERT_TRUE(m_Folder.Write("sim/master.bin", chip));
    for (const std::string& name :
         {std::string(230, 'n'), std::string(255, 'n'), std::string(254, 'n') + "x"})
    {
        const Outcome outcome =
            Run({"--type", "2716", "--file", m_Folder.File(name), Simulate(), "save-master"});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_TRUE(m_Folder.Read(name) == chip) << name.size();
    }
    EXPECT_TRUE(UnfinishedFilesIn(m_Folder.Path()).empty());
}

// A save killed where it stands leaves its unfinished file; the next save beside it removes it,
// while the unfinished file of a copy that is still saving stays.
TEST_F(CliTest, AKilledSavesFileIsRemovedByTheNextSaveWhileARunningCopyKeepsItsOwn)
{
    // Each copy's output stays open: a copy that prints into a closed pipe would die of SIGPIPE.
    std::vector<int> outputs;
    const auto startSlowSave = [this, &outputs](BurnerSim& sim, pid_t& child)
    {
        std::string error;
        ASSERT_TRUE(sim.Start(error)) << error;
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        child = Spawn({"--port", sim.PortName(), "--type", "27256", "--file", m_Folder.File("image.bin"),
                       "save-master"},
                      actions);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        outputs.push_back(out[0]);
        ASSERT_GT(child, 0);
        const std::string printed = ReadUntil(out[0], "Reading data  0%");
        ASSERT_NE(printed.find("Reading data  0%"), std::string::npos) << printed;
    };
    const auto hasUnfinishedFile = [this](pid_t child)
    {
        const std::string front = ".image.bin." + std::to_string(child) + ".";
        for (const std::string& name : UnfinishedFilesIn(m_Folder.Path()))
        {
            if (name.starts_with(front) && name.ends_with(".EpromBurner-save"))
                return true;
        }
        return false;
    };

    BurnerSimConfig slow;
    slow.Faults.Delay = std::chrono::milliseconds(100);
    BurnerSim killedSim(slow);
    BurnerSim runningSim(slow);
    pid_t killed = 0;
    pid_t running = 0;
    ASSERT_NO_FATAL_FAILURE(startSlowSave(killedSim, killed));
    kill(killed, SIGKILL);
    EXPECT_EQ(Wait(killed), -1);
    ASSERT_TRUE(hasUnfinishedFile(killed));
    ASSERT_NO_FATAL_FAILURE(startSlowSave(runningSim, running));
    ASSERT_TRUE(hasUnfinishedFile(running));

    const std::string chip = RandomImage(2048, 14);
    ASSERT_TRUE(m_Folder.Write("sim/master.bin", chip));
    const Outcome outcome =
        Run({"--type", "2716", "--file", m_Folder.File("image.bin"), Simulate(), "save-master"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(m_Folder.Read("image.bin") == chip);
    EXPECT_FALSE(hasUnfinishedFile(killed));
    EXPECT_TRUE(hasUnfinishedFile(running));
    kill(running, SIGKILL);
    Wait(running);
    for (const int output : outputs)
        close(output);
}

// The user's own terminal is no line to a burner: refused as a port in use, and left as it was.
TEST_F(CliTest, TheProgramsOwnTerminalIsRefusedAsAPort)
{
    const Outcome outcome = Run({"--port", "/dev/tty", "--type", "2716", "blankcheck"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err,
              "Error: The port could not be opened !\nProbably it is in use or wrong parameters.\n"
              "Access is denied: /dev/tty. It is the terminal this program runs in.\n");
}

} // namespace

namespace
{
std::string Hex(unsigned char byte)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

std::vector<std::string> LastLines(const std::string& text, size_t count)
{
    const std::vector<std::string> lines = Lines(text);
    return std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(std::min(count, lines.size())),
                                    lines.end());
}

// A verify that is refused never ran: the file went away, or changed its size, while the burn ran.
// The run fails with the refusal, whatever the burn ended with.
TEST_F(CliTest, AVerifyThatIsRefusedFailsTheRun)
{
    BurnerSimConfig config;
    config.Faults.Delay = std::chrono::milliseconds(100);
    BurnerSim sim(config);
    std::string error;
    ASSERT_TRUE(sim.Start(error)) << error;
    const std::string image = RandomImage(2048, 24);
    struct Case
    {
        const char* name;
        std::function<void()> change;
        const char* refusal;
    };
    const std::vector<Case> cases = {
        {"Removed", [&] { std::filesystem::remove(m_Folder.File("image.bin")); },
         "Error: The specified file does not exist."},
        {"Grown", [&] { ASSERT_TRUE(m_Folder.Write("image.bin", image + "x")); },
         "Error: The specified file must have the same size as the Eprom. (2048 Bytes)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_Folder.Write("image.bin", image));
        int output = -1;
        const pid_t child = SpawnReading({"--port", sim.PortName(), "--type", "2716", "--file",
                                          m_Folder.File("image.bin"), "--verify", "burn-fast"},
                                         output);
        ASSERT_GT(child, 0);
        const std::string printed = ReadUntil(output, "Burning data  0%");
        ASSERT_NE(printed.find("Burning data  0%"), std::string::npos) << printed;
        c.change();
        const std::string rest = ReadUntil(output, "never printed");
        EXPECT_EQ(Wait(child), 2);
        close(output);
        EXPECT_EQ(Lines(printed + rest).back(), "Command successfully executed.");
        EXPECT_EQ(m_Folder.Read("stderr.txt"), std::string(c.refusal) + "\n");
    }
}

TEST_F(CliTest, VerifyReadsBackABurnThatSucceededAndNotOneThatFailed)
{
    const std::string image = RandomImage(8192, 11);
    ASSERT_TRUE(m_Folder.Write("image.bin", image));
    Outcome outcome =
        Run({"--type", "2764", "--file", m_Folder.File("image.bin"), Simulate(), "--verify", "burn-fast"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> lines = Lines(outcome.out);
    const auto compareStart = std::find(lines.begin(), lines.end(), "Sending command...");
    ASSERT_NE(compareStart, lines.end());
    EXPECT_EQ(*(compareStart - 1), "Command successfully executed.");
    EXPECT_EQ(lines.back(), "Compare Result: Eprom and file are equal.");

    // The copy's bits cannot become 1 again: the burn fails and nothing is read.
    ASSERT_TRUE(m_Folder.Write("image.bin", RandomImage(8192, 12)));
    outcome =
        Run({"--type", "2764", "--file", m_Folder.File("image.bin"), Simulate(), "--verify", "burn-slow"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(Lines(outcome.out).back(), "Error: Eprom could not be burned.");
    EXPECT_EQ(outcome.out.find("Sending command..."), std::string::npos);
    EXPECT_EQ(outcome.out.find("Reading data"), std::string::npos);
}

// A chip that reads back other bytes than were burned: the compare counts them, --diff lists
// where, and the rest is counted.
TEST_F(CliTest, VerifyAndDiffShowTheBytesAChipReadsBackWrongly)
{
    BurnerSimConfig config;
    config.CopyImage = m_Folder.File("copy.bin");
    config.Faults.Alter[2] = 20; // the block at 0x400
    BurnerSim sim(config);
    std::string error;
    ASSERT_TRUE(sim.Start(error)) << error;
    const std::string image = RandomImage(2048, 13);
    ASSERT_TRUE(m_Folder.Write("image.bin", image));

    Outcome outcome = Run({"--port", sim.PortName(), "--type", "2716", "--file", m_Folder.File("image.bin"),
                           "--verify", "--diff", "burn-fast"});
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    std::vector<std::string> expected{"Compare Result: Eprom and file differ in 20 Bytes !"};
    for (size_t address = 0x400; address < 0x410; ++address)
    {
        char line[40];
        std::snprintf(line, sizeof line, "%03zX: file %s, chip %s", address,
                      Hex(static_cast<unsigned char>(image[address])).c_str(),
                      Hex(static_cast<unsigned char>(~image[address])).c_str());
        expected.push_back(line);
    }
    expected.push_back("... and 4 more");
    EXPECT_EQ(LastLines(outcome.out, expected.size()), expected);
    EXPECT_TRUE(m_Folder.Read("copy.bin") == image) << "the chip holds what was burned";

    outcome =
        Run({"--port", sim.PortName(), "--file", m_Folder.File("image.bin"), "--diff=2", "compare-copy"});
    EXPECT_EQ(outcome.status, 1);
    const std::vector<std::string> last = LastLines(outcome.out, 4);
    EXPECT_EQ(last[0], "Compare Result: Eprom and file differ in 20 Bytes !");
    EXPECT_EQ(last[1].rfind("400: file ", 0), 0u);
    EXPECT_EQ(last[2].rfind("401: file ", 0), 0u);
    EXPECT_EQ(last[3], "... and 18 more");

    // Without --diff the output is the compare's alone.
    outcome = Run({"--port", sim.PortName(), "--file", m_Folder.File("image.bin"), "compare-copy"});
    EXPECT_EQ(Lines(outcome.out).back(), "Compare Result: Eprom and file differ in 20 Bytes !");
}

TEST_F(CliTest, ChecksumsOfAKnownImageAfterASaveAndBeforeABurn)
{
    std::string image(2048, '\0');
    for (size_t index = 0; index < image.size(); ++index)
        image[index] = static_cast<char>(index * 7);
    ASSERT_TRUE(m_Folder.Write("sim/master.bin", image));
    ASSERT_TRUE(m_Folder.Write("image.bin", image));
    const std::string line = "CRC-32 5B411BBE, sum-16 FC00";

    Outcome outcome = Run(
        {"--type", "2716", "--file", m_Folder.File("saved.bin"), Simulate(), "--checksum", "save-master"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(LastLines(outcome.out, 2),
              (std::vector<std::string>{"Eprom content successfully saved to file.", line}));

    outcome =
        Run({"--type", "2716", "--file", m_Folder.File("image.bin"), Simulate(), "--checksum", "burn-fast"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(Lines(outcome.out).front(), line);
    EXPECT_EQ(Lines(outcome.out).back(), "Command successfully executed.");

    outcome = Run(
        {"--type", "2716", "--file", m_Folder.File("image.bin"), Simulate(), "--checksum", "compare-copy"});
    EXPECT_EQ(LastLines(outcome.out, 2),
              (std::vector<std::string>{"Compare Result: Eprom and file are equal.", line}));
}

// Record files are burned and saved through a raw image of the chip's size; the settings keep
// the user's file.
TEST_F(CliTest, IntelHexAndSRecordFilesAreBurnedSavedAndRefusedByLine)
{
    ASSERT_TRUE(m_Folder.Write("image.hex", ":0400100001020304E2\r\n:00000001FF\r\n"));
    Outcome outcome = Run({"--type", "2716", "--file", m_Folder.File("image.hex"), Simulate(), "burn-fast"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::string expected(2048, '\xFF');
    expected.replace(0x10, 4, "\x01\x02\x03\x04");
    EXPECT_TRUE(m_Folder.Read("sim/copy.bin") == expected);
    EXPECT_NE(m_Folder.Read("program/EpromBurner.ini").find("File=" + m_Folder.File("image.hex") + "\r\n"),
              std::string::npos);

    outcome = Run({"--file", m_Folder.File("saved.s19"), Simulate(), "save-copy"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::string srec = m_Folder.Read("saved.s19");
    // The header holds the file's name ("saved.s19"), the count the 128 data records.
    EXPECT_EQ(srec.rfind("S00C000073617665642E733139D5\nS1130000FFFF", 0), 0u) << srec.substr(0, 80);
    EXPECT_NE(srec.find("\nS1130010010203"), std::string::npos);
    EXPECT_EQ(srec.substr(srec.size() - 22), "S50300807C\nS9030000FC\n");
    outcome = Run({"--file", m_Folder.File("saved.s19"), Simulate(), "compare-copy"});
    EXPECT_EQ(Lines(outcome.out).back(), "Compare Result: Eprom and file are equal.");

    outcome = Run({"--file", m_Folder.File("saved.txt"), "--format", "ihex", Simulate(), "save-copy"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(m_Folder.Read("saved.txt").rfind(":10000000FFFF", 0), 0u);

    // The user's file is checked before the action as the dialog checks the file it saves.
    // A link that leads nowhere is not followed to make a file, as for a raw image.
    ASSERT_EQ(symlink("missing.hex", m_Folder.File("dangling.hex").c_str()), 0);
    for (const std::string& unfit :
         {m_Folder.File("missing/saved.hex"), m_Folder.File("sim"), m_Folder.File("dangling.hex")})
    {
        outcome = Run({"--file", unfit, "--format", "ihex", Simulate(), "save-copy"});
        EXPECT_EQ(outcome.status, 2) << unfit;
        EXPECT_EQ(outcome.err, "Error: The specified file could not be opened.\n");
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_FALSE(m_Folder.Exists("missing.hex"));

    ASSERT_TRUE(m_Folder.Write("bad.hex", ":0400100001020304E2\n:0400100001020304E3\n:00000001FF\n"));
    outcome = Run({"--file", m_Folder.File("bad.hex"), Simulate(), "burn-fast"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "eprom-burner-cli: " + m_Folder.File("bad.hex") + ": line 2: bad checksum\n");
    EXPECT_EQ(outcome.out, "");
    // The raw images made for the dialog are gone.
    EXPECT_TRUE(std::filesystem::is_empty(m_Folder.File("tmp")));
}

// A 2716 that its machine maps at 0x1000: its record file is read and saved at the chip's
// addresses plus the offset, and the fill byte stands where the file sets nothing.
TEST_F(CliTest, ARecordFileOfAChipMappedAboveZeroTakesItsOffsetAndFill)
{
    ASSERT_TRUE(m_Folder.Write("monitor.hex", ":0410000001020304E2\n:00000001FF\n"));
    const std::string file = m_Folder.File("monitor.hex");
    Outcome outcome = Run({"--type", "2716", "--file", file, Simulate(), "burn-fast"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err,
              "eprom-burner-cli: " + file + ": line 1: data at 0x1000 lies beyond the chip's 2048 bytes\n");

    outcome = Run(
        {"--type", "2716", "--file", file, "--offset", "0x1000", "--fill", "00", Simulate(), "burn-fast"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::string expected(2048, '\0');
    expected.replace(0, 4, "\x01\x02\x03\x04");
    EXPECT_TRUE(m_Folder.Read("sim/copy.bin") == expected);
    outcome = Run({"--file", file, "--offset", "4096", "--fill", "0x00", Simulate(), "compare-copy"});
    EXPECT_EQ(Lines(outcome.out).back(), "Compare Result: Eprom and file are equal.") << outcome.err;
    // Without the fill byte the gaps are FF, which the chip does not hold.
    outcome = Run({"--file", file, "--offset", "0x1000", Simulate(), "compare-copy"});
    EXPECT_EQ(Lines(outcome.out).back(), "Compare Result: Eprom and file differ in 2044 Bytes !");

    outcome = Run({"--file", m_Folder.File("saved.hex"), "--offset", "0x1000", Simulate(), "save-copy"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::string saved = m_Folder.Read("saved.hex");
    EXPECT_EQ(saved.rfind(":1010000001020304000000000000000000000000D6\n:10101000", 0), 0u)
        << saved.substr(0, 90);
    EXPECT_EQ(saved.substr(saved.size() - 56), ":1017F00000000000000000000000000000000000E9\n:00000001FF\n");

    ASSERT_TRUE(m_Folder.Write("below.hex", ":0410000001020304E2\n:010FFF00AA47\n:00000001FF\n"));
    outcome = Run({"--file", m_Folder.File("below.hex"), "--offset", "0x1000", Simulate(), "burn-fast"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "eprom-burner-cli: " + m_Folder.File("below.hex") +
                               ": line 2: data at 0x0FFF lies below the offset 0x1000\n");

    // A raw image has no addresses that an offset could move.
    ASSERT_TRUE(m_Folder.Write("image.bin", expected));
    outcome = Run({"--file", m_Folder.File("image.bin"), "--offset", "0x1000", Simulate(), "compare-copy"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "eprom-burner-cli: " + m_Folder.File("image.bin") +
                               ": a raw image has no addresses to offset\n");
    EXPECT_EQ(outcome.out, "");
}

// The even bytes of a 16-bit image in one 2716, the odd ones in the other: each chip is burned,
// compared and saved from and into the one file.
TEST_F(CliTest, EachChipOfAPairIsBurnedAndComparedFromItsLaneOfOneImage)
{
    const std::string image = RandomImage(4096, 31);
    std::string even;
    std::string odd;
    for (size_t index = 0; index < image.size(); index += 2)
    {
        even.push_back(image[index]);
        odd.push_back(image[index + 1]);
    }
    ASSERT_TRUE(m_Folder.Write("rom16.bin", image));
    const std::string file = m_Folder.File("rom16.bin");
    Outcome outcome =
        Run({"--type", "2716", "--file", file, "--byte-lane", "even", Simulate(), "--verify", "burn-fast"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(Lines(outcome.out).back(), "Compare Result: Eprom and file are equal.");
    EXPECT_TRUE(m_Folder.Read("sim/copy.bin") == even);

    // The other lane differs; the differing bytes are listed at the chip's addresses.
    outcome = Run({"--file", file, "--byte-lane", "odd", Simulate(), "--diff=1", "compare-copy"});
    EXPECT_EQ(outcome.status, 1);
    const std::vector<std::string> last = LastLines(outcome.out, 2);
    EXPECT_EQ(last[0].rfind("000: file " + Hex(static_cast<unsigned char>(odd[0])) + ", chip " +
                                Hex(static_cast<unsigned char>(even[0])),
                            0),
              0u)
        << last[0];

    ASSERT_TRUE(m_Folder.Write("sim/copy.bin", std::string(2048, '\xFF')));
    outcome = Run({"--file", file, "--byte-lane", "odd", Simulate(), "--checksum", "burn-fast"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(m_Folder.Read("sim/copy.bin") == odd);

    // A file that is not twice the chip is refused before the action, unless --pad fills it up.
    ASSERT_TRUE(m_Folder.Write("short.bin", image.substr(0, 4000)));
    outcome = Run({"--file", m_Folder.File("short.bin"), "--byte-lane", "odd", Simulate(), "compare-copy"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "eprom-burner-cli: " + m_Folder.File("short.bin") +
                               ": 4000 bytes, where the 16-bit image of a byte lane holds twice the chip's "
                               "2048 (4096 bytes)\n");
    EXPECT_EQ(outcome.out, "");
    outcome = Run({"--file", m_Folder.File("short.bin"), "--byte-lane", "odd", "--pad", "--diff=1",
                   Simulate(), "compare-copy"});
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(LastLines(outcome.out, 2)[0].rfind("7D0: file FF, chip ", 0), 0u) << outcome.out;
}

// Two saves, one from each chip, join the dumps into the 16-bit image: the first makes the file
// with the fill byte in the other lane, the second keeps the first one's lane.
TEST_F(CliTest, TwoSavesOfAPairBuildIts16BitImageInRawAndRecordFiles)
{
    const std::string even = RandomImage(2048, 32);
    const std::string odd = RandomImage(2048, 33);
    std::string image;
    std::string firstOnly;
    for (size_t index = 0; index < even.size(); ++index)
    {
        image += std::string{even[index], odd[index]};
        firstOnly += std::string{even[index], '\0'};
    }
    for (const std::string name : {"pair.bin", "pair.s28"})
    {
        const std::string file = m_Folder.File(name);
        const std::vector<std::string> layout = {"--offset", name == "pair.bin" ? "0" : "0x40000", "--fill",
                                                 "00"};
        auto run = [&](const std::string& lane, const std::string& action)
        {
            std::vector<std::string> arguments = {"--type",      "2716", "--file",  file,
                                                  "--byte-lane", lane,   Simulate()};
            arguments.insert(arguments.end(), layout.begin(), layout.end());
            arguments.push_back(action);
            return Run(arguments);
        };
        ASSERT_TRUE(m_Folder.Write("sim/master.bin", even));
        Outcome outcome = run("even", "save-master");
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        if (name == "pair.bin")
        {
            EXPECT_TRUE(m_Folder.Read(name) == firstOnly);
        }
        ASSERT_TRUE(m_Folder.Write("sim/master.bin", odd));
        outcome = run("odd", "save-master");
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(Lines(outcome.out).back(), "Eprom content successfully saved to file.");
        for (const std::string lane : {"odd", "even"})
        {
            ASSERT_TRUE(m_Folder.Write("sim/master.bin", lane == "odd" ? odd : even));
            outcome = run(lane, "compare-master");
            EXPECT_EQ(Lines(outcome.out).back(), "Compare Result: Eprom and file are equal.") << name << lane;
        }
    }
    EXPECT_TRUE(m_Folder.Read("pair.bin") == image);
    const std::string records = m_Folder.Read("pair.s28");
    EXPECT_EQ(records.rfind("S00B0000706169722E733238", 0), 0u) << records.substr(0, 40);
    EXPECT_NE(records.find("\nS214040000"), std::string::npos);
    EXPECT_EQ(records.substr(records.size() - 25), "\nS5030100FB\nS804000000FB\n");
    EXPECT_TRUE(std::filesystem::is_empty(m_Folder.File("tmp")));
}

TEST_F(CliTest, ARawImageSmallerThanTheChipNeedsPad)
{
    const std::string image = RandomImage(2048, 14);
    ASSERT_TRUE(m_Folder.Write("small.bin", image));
    Outcome outcome = Run({"--type", "2764", "--file", m_Folder.File("small.bin"), Simulate(), "burn-fast"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "Error: The specified file must have the same size as the Eprom. (8192 Bytes)\n");

    outcome = Run({"--type", "2764", "--file", m_Folder.File("small.bin"), Simulate(), "--pad", "burn-fast"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(m_Folder.Read("sim/copy.bin") == image + std::string(6144, '\xFF'));
    outcome =
        Run({"--type", "2764", "--file", m_Folder.File("small.bin"), Simulate(), "--pad", "compare-copy"});
    EXPECT_EQ(outcome.status, 0);

    // Nothing to pad is no image: it would burn as a blank chip and compare equal with one.
    ASSERT_TRUE(m_Folder.Write("empty.bin", ""));
    outcome = Run({"--type", "2764", "--file", m_Folder.File("empty.bin"), Simulate(), "--pad", "burn-fast"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "eprom-burner-cli: " + m_Folder.File("empty.bin") + ": The file is empty.\n");
    outcome = Run({"--file", "-", Simulate(), "--pad", "compare-copy"}, m_Folder.File("empty.bin"));
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "eprom-burner-cli: standard input: The file is empty.\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(m_Folder.Read("sim/copy.bin") == image + std::string(6144, '\xFF'));
}

// A record file far larger than any of the chip's is refused after the first bytes beyond the
// limit: the run takes no more memory for a file of 200 MB than for one of a few lines.
TEST_F(CliTest, AHugeRecordFileIsRefusedBeforeItIsReadWhole)
{
    ASSERT_TRUE(m_Folder.Write("small.hex", ":00000001FF\n"));
    ASSERT_TRUE(m_Folder.Write("huge.hex", ""));
    std::filesystem::resize_file(m_Folder.File("huge.hex"), 200u << 20);
    const auto peakMemory = [this](const std::string& file)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const pid_t child =
            Spawn({"--type", "2716", "--file", m_Folder.File(file), Simulate(), "burn-fast"}, actions);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        return child > 0 && wait4(child, &status, 0, &usage) == child ? usage.ru_maxrss : -1;
    };

    const Outcome outcome =
        Run({"--type", "2716", "--file", m_Folder.File("huge.hex"), Simulate(), "burn-fast"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "eprom-burner-cli: " + m_Folder.File("huge.hex") +
                               ": more than 131072 bytes, no image of an EPROM\n");
    const long small = peakMemory("small.hex");
    const long huge = peakMemory("huge.hex");
    ASSERT_GT(small, 0);
    EXPECT_LT(huge - small, 16 * 1024) << "kilobytes more for the huge file";
}

TEST_F(CliTest, QuietPrintsOnlyTheLastStatusText)
{
    Outcome outcome =
        Run({"--type", "27256", "--file", m_Folder.File("image.bin"), Simulate(), "--quiet", "save-master"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "Eprom content successfully saved to file.\n");

    outcome = Run({"--type", "27256", "--file", m_Folder.File("image.bin"), Simulate(), "--quiet", "--verify",
                   "--checksum", "burn-fast"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "CRC-32 1B43EABD, sum-16 8000\n"
                           "Compare Result: Eprom and file are equal.\n"
                           "CRC-32 1B43EABD, sum-16 8000\n");
}

// On a terminal the progress overwrites one line and only the result stays; in a pipe (every
// other test) each text has its line.
TEST_F(CliTest, OnATerminalTheProgressStaysOnOneLine)
{
    PseudoTerminal terminal;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, terminal.SlavePath().c_str(), O_WRONLY | O_NOCTTY, 0);
    const pid_t child =
        Spawn({"--type", "2716", "--file", m_Folder.File("image.bin"), Simulate(), "save-master"}, actions);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_GT(child, 0);
    std::string shown;
    const std::string end = "saved to file.\r\n";
    while (shown.find(end) == std::string::npos)
    {
        const std::string more = terminal.Receive(1, 30000);
        if (more.empty())
            break;
        shown += more;
    }
    EXPECT_EQ(Wait(child), 0);
    EXPECT_EQ(shown,
              "Sending command...\r\033[KReading data  0%\r\033[KReading data  25%\r\033[KReading data  50%"
              "\r\033[KReading data  75%\r\033[KEprom content successfully saved to file.\r\n");
}

TEST_F(CliTest, TheFileDashIsStandardOutputForASaveAndStandardInputForABurn)
{
    const std::string chip = RandomImage(2048, 15);
    ASSERT_TRUE(m_Folder.Write("sim/master.bin", chip));
    ASSERT_EQ(Run({"--type", "2716", "--file", m_Folder.File("stored.bin"), Simulate(), "blankcheck"}).status,
              0);

    Outcome outcome = Run({"--file", "-", Simulate(), "--checksum", "save-master"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(outcome.out == chip);
    const std::vector<std::string> status = Lines(outcome.err);
    EXPECT_EQ(status.front(), "Sending command...");
    EXPECT_EQ(status[status.size() - 2], "Eprom content successfully saved to file.");
    EXPECT_EQ(status.back().rfind("CRC-32 ", 0), 0u);
    EXPECT_NE(m_Folder.Read("program/EpromBurner.ini").find("File=" + m_Folder.File("stored.bin") + "\r\n"),
              std::string::npos);

    outcome = Run({"--file", "-", "--format", "ihex", Simulate(), "save-master"});
    EXPECT_EQ(outcome.out.substr(outcome.out.size() - 13), "\n:00000001FF\n");

    ASSERT_TRUE(m_Folder.Write("input.bin", chip));
    outcome = Run({"--file", "-", Simulate(), "--verify", "burn-fast"}, m_Folder.File("input.bin"));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(Lines(outcome.out).back(), "Compare Result: Eprom and file are equal.")
        << outcome.out << outcome.err;
    EXPECT_TRUE(m_Folder.Read("sim/copy.bin") == chip);

    // What standard input gives is held to the chip's size as a file is.
    ASSERT_TRUE(m_Folder.Write("input.bin", chip + chip));
    outcome = Run({"--file", "-", Simulate(), "burn-fast"}, m_Folder.File("input.bin"));
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "Error: The specified file must have the same size as the Eprom. (2048 Bytes)\n");
}

// A terminal as standard input gives nothing until the user types: the program says that it waits,
// and the first termination request ends the wait and the run.
TEST_F(CliTest, AWaitForStandardInputEndsOnTheFirstTerminationRequest)
{
    PseudoTerminal terminal;
    int errors[2];
    ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
    const std::string outPath = m_Folder.File("stdout.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, terminal.SlavePath().c_str(), O_RDONLY | O_NOCTTY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    const pid_t child = Spawn({"--type", "2716", "--file", "-", Simulate(), "burn-fast"}, actions);
    posix_spawn_file_actions_destroy(&actions);
    close(errors[1]);
    ASSERT_GT(child, 0);

    const std::string waiting = "eprom-burner-cli: reading the image from standard input…\n";
    EXPECT_EQ(ReadUntil(errors[0], waiting), waiting);
    kill(child, SIGTERM);
    EXPECT_EQ(Wait(child), 2);
    EXPECT_EQ(ReadUntil(errors[0], "never printed"), "eprom-burner-cli: interrupted; the action was ended\n");
    close(errors[0]);
    EXPECT_EQ(m_Folder.Read("stdout.txt"), "");
    EXPECT_TRUE(StagingFolders().empty());
}

TEST_F(CliTest, TypeNamesAsUsersWriteThemAndAnyBitRate)
{
    Outcome outcome = Run({"--type", "27c256", "--bitrate", "115200", Simulate(), "blankcheck"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "eprom-burner-cli: the burner programs the 27C256 as a 27256\n");
    std::string ini = m_Folder.Read("program/EpromBurner.ini");
    EXPECT_NE(ini.find("EpromType=27256     ( 12 V )\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Bitrate=115200\r\n"), std::string::npos);

    outcome = Run({"--type", "2732a", "--bitrate", "1200", Simulate(), "blankcheck"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    ini = m_Folder.Read("program/EpromBurner.ini");
    EXPECT_NE(ini.find("EpromType=2732A     ( 21 V )\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Bitrate=1200\r\n"), std::string::npos);
}

TEST_F(CliTest, ListPortsPrintsOnePortALine)
{
    const Outcome outcome = Run({"--list-ports"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    for (const std::string& line : Lines(outcome.out))
    {
        const std::string name = line.substr(0, line.find('\t'));
        EXPECT_TRUE(std::filesystem::exists("/dev/" + name)) << line;
    }
    EXPECT_FALSE(m_Folder.Exists("program/EpromBurner.ini"));
}
} // namespace
