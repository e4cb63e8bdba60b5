// The program eprom-burner as a process: its options, and its end on SIGTERM, which closes the
// window as the close box does.
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>

#include <chrono>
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
// The program, copied into a folder of its own so that its settings file is the test's; its
// standard output and error come through one pipe.
class Program
{
public:
    explicit Program(const TempDir& folder) : m_Path(folder.File("eprom-burner"))
    {
        std::filesystem::copy_file(EPROM_BURNER_GUI, m_Path,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    ~Program()
    {
        if (m_Pid > 0)
        {
            ::kill(m_Pid, SIGKILL);
            ::waitpid(m_Pid, nullptr, 0);
        }
        if (m_Output >= 0)
            ::close(m_Output);
    }

    bool Start(const std::vector<std::string>& arguments)
    {
        int output[2];
        if (::pipe2(output, O_CLOEXEC) != 0)
            return false;
        std::vector<char*> argv{m_Path.data()};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
        const bool started =
            ::posix_spawn(&m_Pid, m_Path.c_str(), &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        m_Output = output[0];
        return started;
    }

    // Reads the output until it holds text; false when the output ends or 30 s pass first.
    bool WaitForOutput(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (m_Text.find(text) == std::string::npos)
        {
            if (!ReadMore(deadline))
                return false;
        }
        return true;
    }

    // The exit status once the program has ended, its output read to the end; -1 after a signal.
    int Wait()
    {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (ReadMore(deadline))
        {
        }
        int status = 0;
        ::waitpid(m_Pid, &status, 0);
        m_Pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void Signal(int signal) const { ::kill(m_Pid, signal); }
    const std::string& Output() const { return m_Text; }

private:
    static constexpr std::chrono::seconds kBound{30};

    // False at the end of the output or when the deadline passes.
    bool ReadMore(std::chrono::steady_clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{m_Output, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[512];
        const ssize_t got = ::read(m_Output, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        m_Text.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    std::string m_Path;
    pid_t m_Pid = -1;
    int m_Output = -1;
    std::string m_Text;
};

class ProgramTest : public testing::Test
{
protected:
    ProgramTest()
    {
        PointUserFoldersInto(m_Environment, m_Folder);
        m_Environment.Set("QT_QPA_PLATFORM", "offscreen");
    }

    TempDir m_Folder{"eprom-program"};
    ScopedEnvironment m_Environment;
    Program m_Program{m_Folder};
};

TEST_F(ProgramTest, SigtermEndsTheWindowAsItsCloseBoxDoesAndTheSettingsAreSaved)
{
    ASSERT_TRUE(m_Program.Start({"--simulate=" + m_Folder.File("sockets")}));
    ASSERT_TRUE(m_Program.WaitForOutput("eprom-burner: the simulated burner answers on /dev/pts/"))
        << m_Program.Output();
    m_Program.Signal(SIGTERM);
    EXPECT_EQ(m_Program.Wait(), 0) << m_Program.Output();
    EXPECT_NE(m_Folder.Read("EpromBurner.ini").find("[Settings]"), std::string::npos);
}

TEST_F(ProgramTest, HelpVersionAndWrongOptions)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int status;
        std::string output;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: eprom-burner [--simulate[=DIR]]"},
        {{"--version"}, 0, "eprom-burner 1.0"},
        {{"--bogus"}, 64, "eprom-burner: unknown option '--bogus'"},
        {{"--simulate="}, 64, "eprom-burner: the option '--simulate=' needs a folder"},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.arguments.front());
        Program program(m_Folder);
        ASSERT_TRUE(program.Start(item.arguments));
        EXPECT_EQ(program.Wait(), item.status);
        EXPECT_NE(program.Output().find(item.output), std::string::npos) << program.Output();
    }
}

TEST_F(ProgramTest, WithoutADisplayItSaysSoAndPointsToTheCommandLineProgram)
{
    m_Environment.Unset("QT_QPA_PLATFORM");
    m_Environment.Unset("DISPLAY");
    m_Environment.Unset("WAYLAND_DISPLAY");
    ASSERT_TRUE(m_Program.Start({}));
    EXPECT_EQ(m_Program.Wait(), 1);
    EXPECT_NE(m_Program.Output().find("there is no display"), std::string::npos) << m_Program.Output();
    EXPECT_NE(m_Program.Output().find("eprom-burner-cli"), std::string::npos);
}
} // namespace
