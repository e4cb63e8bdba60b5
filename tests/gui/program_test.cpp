// The program eprom-burner as a process: its options, and its end on SIGTERM, which closes the
// window as the close box does.
#include "app/Resource.h"
#include "framework/DialogTemplate.h"
#include "framework/qt/DialogFont.h"
#include "framework/qt/DialogUnits.h"
#include "images/ImageFormats.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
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
// The real window on an X server (Xvfb), driven through the X server as a user drives it: the
// action radios are reached by the keyboard, a click on Start starts a burn on the simulated
// burner, and Enter and Space pressed during it end nothing.
class XvfbProgramTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
            GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps installs them)";
        // The server takes a display that is free and names it through a pipe.
        int named[2];
        ASSERT_EQ(::pipe2(named, O_CLOEXEC), 0);
        m_Server =
            Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp"}, named[1]);
        ::close(named[1]);
        ASSERT_GT(m_Server, 0);
        std::string number;
        pollfd readable{named[0], POLLIN, 0};
        char digit = 0;
        while (::poll(&readable, 1, 20000) > 0 && ::read(named[0], &digit, 1) == 1 && digit != '\n')
            number += digit;
        ::close(named[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        const std::string display = ":" + number;
        m_Environment.Set("DISPLAY", display);
        m_Environment.Set("QT_QPA_PLATFORM", "xcb");
        // The X client libraries keep a little memory for good, which is no fault of the program.
        ASSERT_TRUE(m_Folder.Write("leaks.supp",
                                   "leak:libdbus-1.so\nleak:libxcb\nleak:libX11\nleak:libfontconfig\n"));
        m_Environment.Set("LSAN_OPTIONS", "suppressions=" + m_Folder.File("leaks.supp"));
    }
    void TearDown() override
    {
        if (m_Server > 0)
        {
            ::kill(m_Server, SIGTERM);
            ::waitpid(m_Server, nullptr, 0);
        }
    }

    // The command's output goes nowhere; descriptor 3 is the given one.
    static pid_t Spawn(const std::vector<std::string>& command, int descriptor3)
    {
        std::vector<char*> argv;
        for (const std::string& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        pid_t pid = -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, descriptor3, 3);
        const bool started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        return started ? pid : -1;
    }
    static bool Xdotool(const std::string& arguments)
    {
        return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
    }

    // The window on the simulated burner with debugging on, the type and the file of the test's
    // folder stored, and "Burn fast" chosen from the keyboard: from the file field Tab enters the
    // radio group, six Downs check it.
    void ChooseABurnOf(const std::string& typeItem, const std::string& file)
    {
        ASSERT_TRUE(m_Folder.Write("EpromBurner.ini",
                                   "[Debug]\r\nDebugActive=TRUE\r\n[Settings]\r\nEpromType=" + typeItem +
                                       "\r\nFile=" + m_Folder.File(file) + "\r\n"));
        ASSERT_TRUE(m_Program.Start({"--simulate=" + m_Folder.File("sockets")}));
        ASSERT_TRUE(m_Program.WaitForOutput("eprom-burner: the simulated burner answers on /dev/pts/"))
            << m_Program.Output();
        ASSERT_TRUE(Xdotool("search --sync --name 'Dravik Eprom Burner' windowfocus --sync"));
        ASSERT_TRUE(Xdotool("key --delay 50 Tab Down Down Down Down Down Down"));
    }

    // The action's end closes the port (within a minute).
    void WaitForThePortToClose() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!DebugFileHolds("c_Port::ClosePort") && std::chrono::steady_clock::now() < deadline)
            ::usleep(100000);
    }

    // A click in the middle of the control, as a user clicks it.
    static bool ClickControl(int id)
    {
        const DialogTemplate& layout = *FindDialogTemplate(IDD_CONFIGMANAGER_DIALOG);
        const DialogBaseUnits base = BaseUnitsOf(DialogFont(layout));
        const RECT control = DialogRectToPixels(layout.Find(id)->rect, base.x, base.y);
        return Xdotool("search --name 'Dravik Eprom Burner' mousemove --window %1 " +
                       std::to_string((control.left + control.right) / 2) + " " +
                       std::to_string((control.top + control.bottom) / 2) + " click 1");
    }

    bool DebugFileHolds(const std::string& text) const
    {
        return m_Folder.Read("EpromBurner-Debug.htm").find(text) != std::string::npos;
    }

    pid_t m_Server = -1;
};

TEST_F(XvfbProgramTest, EnterDuringABurnEndsNothingAndTheBurnEndsWithItsResult)
{
    std::string image(32768, '\0');
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(m_Folder.Write("image.bin", image));
    ChooseABurnOf("27256     ( 12 V )", "image.bin");
    // A click on Start, as a user starts it, then Enter and Space while the burn runs.
    ASSERT_TRUE(ClickControl(IDC_BUTTON_ACTION));
    ASSERT_TRUE(Xdotool("key --delay 50 Return space Return"));

    WaitForThePortToClose();
    EXPECT_TRUE(DebugFileHolds("Burning data  98%")) << "the burn did not run to its end";
    EXPECT_TRUE(DebugFileHolds("c_Port::ClosePort")) << m_Program.Output();
    const std::string burned = m_Folder.Read("sockets/copy.bin");
    EXPECT_TRUE(burned == image) << "the chip holds " << burned.size() << " bytes, not the image";

    // Still there: Enter and Space ended nothing; SIGTERM ends it as always.
    m_Program.Signal(SIGTERM);
    EXPECT_EQ(m_Program.Wait(), 0) << m_Program.Output();
}

// A user's way through the window to a verified burn of an Intel HEX file: the verify box and Start
// clicked with the mouse, the action chosen with the keyboard.
TEST_F(XvfbProgramTest, AnIntelHexFileBurnedWithVerifyIsReadBackAndComparedEqual)
{
    std::vector<std::uint8_t> image(2048);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 13 + 5);
    ASSERT_TRUE(m_Folder.Write("image.hex", FileFromImage(*ImageFormatNamed("ihex"), image)));
    ChooseABurnOf("2716       ( 25 V )", "image.hex");
    for (const int id : {IDC_CHECK_VERIFY, IDC_BUTTON_ACTION})
        ASSERT_TRUE(ClickControl(id)) << id;

    WaitForThePortToClose();
    EXPECT_TRUE(DebugFileHolds("Compare Result: Eprom and file are equal.")) << "no verify after the burn";
    EXPECT_TRUE(m_Folder.Read("sockets/copy.bin") == std::string(image.begin(), image.end()));
    m_Program.Signal(SIGTERM);
    EXPECT_EQ(m_Program.Wait(), 0) << m_Program.Output();
    EXPECT_NE(m_Folder.Read("EpromBurner.ini").find("[Window]\r\nVerifyAfterBurn=TRUE\r\n"),
              std::string::npos);
}
} // namespace
