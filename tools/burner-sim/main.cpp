/*
 * Parses the arguments, then either prints help, version or an error, or runs the simulator. A run
 * opens it, prints its port name and serves until stopped. Exit codes are 0 for success, 1 for a
 * runtime failure and 2 for bad arguments.
 */
#include "BurnerSim.h"
#include "CommandLine.h"

#include <csignal>
#include <cstdio>
#include <string_view>
#include <sys/signalfd.h>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const CommandLine commandLine = ParseCommandLine(arguments);
    switch (commandLine.Kind)
    {
    case CommandLine::Help:
        std::fputs(HelpText(), stdout);
        return 0;
    case CommandLine::Version:
        std::printf("burner-sim %s\n", BURNER_SIM_VERSION);
        return 0;
    case CommandLine::Error:
        std::fprintf(stderr, "burner-sim: %s\nTry 'burner-sim --help'.\n", commandLine.Message.c_str());
        return 2;
    case CommandLine::Run:
        break;
    }

    // SIGINT and SIGTERM end the serving loop through a file descriptor it waits on.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Unblocked, either signal would take its default action and kill the process instead of
    // making stopFd readable.
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    const int stopFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (stopFd < 0)
    {
        std::perror("burner-sim: signalfd");
        return 1;
    }

    BurnerSim sim(commandLine.Config);
    std::string error;
    if (!sim.Open(error))
    {
        std::fprintf(stderr, "burner-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", sim.PortName().c_str());
    // Piped stdout is fully buffered, so without this a reader would not see the port name while
    // Serve runs.
    std::fflush(stdout);
    return sim.Serve(stopFd) ? 0 : 1;
}
