// Throughput of whole actions: eprom-burner-cli saves and burns a 27256 against burner-sim, which
// carries the bytes no faster than a real line of the given bit rate would (8 data bits, 2 stop
// bits, no parity: 11 bit times a byte). Between the two sits a relay that counts every byte
// crossing the line, so each time is reported against the line-rate limit of the bytes of the
// same run: ratio = time / (bytes * 11 / bit rate). The burner's programming time is set to 0,
// so that what is left above the limit is the host side's own.

#include "support/PseudoTerminal.h"
#include "support/RandomImage.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kEpromSize = 32768;
constexpr int kBitsPerByte = 1 + 8 + 2;

// One side of the line: a pseudo-terminal whose master the relay serves. The bench keeps the
// slave open as well, so that the master never sees a hang-up while the programs open and close it.
class Pty
{
public:
    Pty()
    {
        m_Slave = ::open(m_Terminal.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw{};
        if (m_Slave >= 0 && ::tcgetattr(m_Slave, &raw) == 0)
        {
            ::cfmakeraw(&raw);
            ::tcsetattr(m_Slave, TCSANOW, &raw);
        }
    }
    ~Pty()
    {
        if (m_Slave >= 0)
            ::close(m_Slave);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool IsOpen() const { return m_Slave >= 0; }
    int Master() const { return m_Terminal.MasterDescriptor(); }
    const std::string& SlavePath() const { return m_Terminal.SlavePath(); }

private:
    PseudoTerminal m_Terminal;
    int m_Slave = -1;
};

// Copies bytes between the burner's side and the host's side and counts them.
class CountingRelay
{
public:
    CountingRelay(const Pty& burner, const Pty& host)
        : m_Burner(burner.Master()), m_Host(host.Master()), m_Stop(::eventfd(0, EFD_CLOEXEC))
    {
        m_Thread = std::thread([this] { Run(); });
    }
    ~CountingRelay()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_Stop, &one, sizeof one);
        m_Thread.join();
        ::close(m_Stop);
    }

    long Bytes() const { return m_Bytes.load(); }

private:
    void Run()
    {
        char buffer[4096];
        for (;;)
        {
            pollfd fds[3] = {{m_Stop, POLLIN, 0}, {m_Burner, POLLIN, 0}, {m_Host, POLLIN, 0}};
            if (::poll(fds, 3, -1) < 0 && errno != EINTR)
                return;
            if (fds[0].revents != 0)
                return;
            for (int side = 1; side <= 2; ++side)
            {
                if ((fds[side].revents & POLLIN) == 0)
                    continue;
                const ssize_t got = ::read(fds[side].fd, buffer, sizeof buffer);
                if (got > 0)
                {
                    WriteAll(side == 1 ? m_Host : m_Burner, buffer, static_cast<std::size_t>(got));
                    m_Bytes += got;
                }
            }
        }
    }

    static void WriteAll(int fd, const char* data, std::size_t size)
    {
        while (size > 0)
        {
            const ssize_t put = ::write(fd, data, size);
            if (put > 0)
            {
                data += put;
                size -= static_cast<std::size_t>(put);
            }
            else if (put < 0 && errno != EAGAIN && errno != EINTR)
                return;
            else
            {
                pollfd writable{fd, POLLOUT, 0};
                ::poll(&writable, 1, 1000);
            }
        }
    }

    const int m_Burner;
    const int m_Host;
    const int m_Stop;
    std::atomic<long> m_Bytes{0};
    std::thread m_Thread;
};

pid_t Spawn(const std::vector<std::string>& arguments, int stdoutFd)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int WaitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// burner-sim on the burner's side of the line, running until the run is over.
class PacedBurner
{
public:
    PacedBurner(const Pty& line, unsigned bitRate)
    {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        m_Pid =
            Spawn({BURNER_SIM_PROGRAM, "--device=" + line.SlavePath(), "--baud=" + std::to_string(bitRate),
                   "--bits=8", "--parity=none", "--stop=2", "--pace", "--fast-byte-us=0"},
                  ready[1]);
        ::close(ready[1]);
        // It prints the port's name once it serves the line.
        char name[256];
        m_Ready = m_Pid > 0 && ::read(ready[0], name, sizeof name) > 0;
        ::close(ready[0]);
    }
    ~PacedBurner()
    {
        if (m_Pid > 0)
        {
            ::kill(m_Pid, SIGTERM);
            WaitFor(m_Pid);
        }
    }
    PacedBurner(const PacedBurner&) = delete;
    PacedBurner& operator=(const PacedBurner&) = delete;

    bool IsReady() const { return m_Ready; }

private:
    pid_t m_Pid = -1;
    bool m_Ready = false;
};

// A folder of its own for each run: the program's copy, its settings and the image.
class RunFolder
{
public:
    RunFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "eprom-throughput-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
    }
    ~RunFolder()
    {
        std::error_code ignored;
        if (!m_Path.empty())
            fs::remove_all(m_Path, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const fs::path& Path() const { return m_Path; }

private:
    fs::path m_Path;
};

// The program is copied into the run's folder, so that the settings it reads are the run's.
bool PrepareProgram(const RunFolder& folder, unsigned bitRate)
{
    std::error_code error;
    fs::copy_file(EPROM_BURNER_CLI, folder.Path() / "eprom-burner-cli", error);
    if (error)
        return false;
    std::ofstream settings(folder.Path() / "EpromBurner.ini", std::ios::binary);
    settings << "[Debug]\r\nDebugActive=FALSE\r\n[Settings]\r\nHandShake=Off\r\nBitrate=" << bitRate
             << "\r\nByteSize=8\r\nStopBits=2\r\nParity=None\r\n";
    return static_cast<bool>(settings);
}

bool WriteImage(const fs::path& file)
{
    std::ofstream image(file, std::ios::binary);
    image << RandomImage(kEpromSize, 1);
    return static_cast<bool>(image);
}

struct RunResult
{
    std::string error;
    double seconds = 0;
    long bytes = 0;
};

RunResult RunAction(const std::string& action, unsigned bitRate)
{
    RunResult result;
    RunFolder folder;
    const fs::path image = folder.Path() / "image.bin";
    if (folder.Path().empty() || !PrepareProgram(folder, bitRate) ||
        (action == "burn-fast" && !WriteImage(image)))
        return {"cannot prepare the run's folder"};
    std::optional<Pty> burnerSide;
    std::optional<Pty> hostSide;
    try
    {
        burnerSide.emplace();
        hostSide.emplace();
    }
    catch (const std::runtime_error& error)
    {
        return {error.what()};
    }
    if (!burnerSide->IsOpen() || !hostSide->IsOpen())
        return {"cannot open the pseudo-terminals"};
    PacedBurner burner(*burnerSide, bitRate);
    if (!burner.IsReady())
        return {"burner-sim does not start"};
    CountingRelay relay(*burnerSide, *hostSide);

    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const auto start = Clock::now();
    const pid_t program = Spawn({(folder.Path() / "eprom-burner-cli").string(), "--port",
                                 hostSide->SlavePath(), "--type", "27256", "--file", image.string(), action},
                                quiet);
    const int status = program > 0 ? WaitFor(program) : -1;
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(quiet);
    result.bytes = relay.Bytes();
    if (status != 0)
        result.error = "eprom-burner-cli " + action + " ended with status " + std::to_string(status);
    return result;
}

void Transfer(benchmark::State& state, const std::string& action, unsigned bitRate)
{
    for (auto _ : state)
    {
        const RunResult run = RunAction(action, bitRate);
        if (!run.error.empty())
        {
            state.SkipWithError(run.error.c_str());
            return;
        }
        const double limit = static_cast<double>(run.bytes) * kBitsPerByte / bitRate;
        state.SetIterationTime(run.seconds);
        state.counters["bytes_on_line"] = static_cast<double>(run.bytes);
        state.counters["line_limit_s"] = limit;
        state.counters["ratio_to_line_limit"] = run.seconds / limit;
    }
}

} // namespace

int main(int argc, char** argv)
{
    for (unsigned bitRate : {115200u, 9600u})
    {
        for (const char* action : {"save-master", "burn-fast"})
        {
            const std::string name = std::string(action) + "_27256_at_" + std::to_string(bitRate);
            benchmark::RegisterBenchmark(name.c_str(), [action, bitRate](benchmark::State& state)
                                         { Transfer(state, action, bitRate); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kSecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
