// eprom-burner-cli as a process: its command line, its output and its exit status, against the
// burner emulator built into it and against one on a pseudo-terminal of this process.
#include "support/RandomImage.h"
#include "support/TempDir.h"

#include "BurnerSim.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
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

// The program is copied into the test's folder, so that its settings file (next to it) and its
// debug file are the test's own; home, cache and configuration folders are there as well.
class CliTest : public testing::Test
{
protected:
    CliTest() : m_Folder("eprom-cli")
    {
        m_Program = m_Folder.File("bin/eprom-burner-cli");
        m_Folder.MakeFolder("bin");
        std::filesystem::copy_file(EPROM_BURNER_CLI, m_Program);
    }

    Outcome Run(const std::vector<std::string>& arguments) const
    {
        const std::string outPath = m_Folder.File("stdout.txt");
        const std::string errPath = m_Folder.File("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        Outcome outcome;
        outcome.status = Wait(Spawn(arguments, actions));
        posix_spawn_file_actions_destroy(&actions);
        outcome.out = m_Folder.Read("stdout.txt");
        outcome.err = m_Folder.Read("stderr.txt");
        return outcome;
    }

    // Starts the program with the test's folders as home, cache, configuration and data folders.
    pid_t Spawn(const std::vector<std::string>& arguments, const posix_spawn_file_actions_t& actions) const
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string variable = *entry;
            if (variable.rfind("HOME=", 0) != 0 && variable.rfind("XDG_", 0) != 0)
                environment.push_back(variable);
        }
        environment.push_back("HOME=" + m_Folder.Path());
        environment.push_back("XDG_CACHE_HOME=" + m_Folder.File("cache"));
        environment.push_back("XDG_CONFIG_HOME=" + m_Folder.File("config"));
        environment.push_back("XDG_DATA_HOME=" + m_Folder.File("data"));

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
    EXPECT_NE(help.out.find("--simulate[=DIR]"), std::string::npos);

    const Outcome version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "eprom-burner-cli 1.0\n");
}

TEST_F(CliTest, AWrongCommandLineIsAUsageError)
{
    const std::vector<std::vector<std::string>> wrong{
        {},
        {"read"},
        {"blankcheck", "erase"},
        {"--colour", "blankcheck"},
        {"--bitrate", "115200", "blankcheck"},
        {"--type", "2717", "blankcheck"},
        {"blankcheck", "--port"},
        {"--debug=yes", "blankcheck"},
        {"--port", "ttyS0", "--simulate", "blankcheck"},
    };
    for (const std::vector<std::string>& arguments : wrong)
    {
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.status, 64) << testing::PrintToString(arguments);
        EXPECT_EQ(outcome.err.rfind("eprom-burner-cli: ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find("Try 'eprom-burner-cli --help'."), std::string::npos);
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_FALSE(m_Folder.Exists("bin/EpromBurner.ini"));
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
              "No such file or directory: /dev/ttyNOSUCH.\n");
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
    const std::string ini = m_Folder.Read("bin/EpromBurner.ini");
    EXPECT_NE(ini.find("EpromType=27128     ( 21 V )\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Bitrate=2400\r\n"), std::string::npos);
    EXPECT_NE(ini.find("DebugActive=TRUE\r\n"), std::string::npos);
    EXPECT_TRUE(m_Folder.Exists("bin/EpromBurner-Debug.htm"));

    outcome = Run({"--no-debug", "--file", "image.bin", Simulate(), "blankcheck"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::string changed = m_Folder.Read("bin/EpromBurner.ini");
    EXPECT_NE(changed.find("DebugActive=FALSE\r\n"), std::string::npos);
    // A relative path is stored as the full one, from the folder the program ran in.
    EXPECT_NE(changed.find("File=" + std::filesystem::current_path().string() + "/image.bin\r\n"),
              std::string::npos)
        << changed;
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
    std::string printed;
    while (printed.find("Reading data  0%") == std::string::npos)
    {
        pollfd readable{out[0], POLLIN, 0};
        char bytes[256];
        ssize_t count = 0;
        if (poll(&readable, 1, 30000) != 1 || (count = read(out[0], bytes, sizeof bytes)) <= 0)
            break;
        printed.append(bytes, static_cast<size_t>(count));
    }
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
} // namespace
