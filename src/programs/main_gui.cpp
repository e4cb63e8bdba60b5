// eprom-burner: the main dialog in a window, on the Qt backend.

#include "app/ConfigManagerDlg.h"
#include "burner/protocol/EpromTypes.h"
#include "framework/CWinApp.h"
#include "framework/qt/CloseOnSignals.h"
#include "framework/qt/QtBackend.h"
#include "programs/simulation/SimulatedBurner.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace
{
constexpr int EXIT_NO_DISPLAY = 1;
constexpr int EXIT_USAGE = 64;

constexpr const char* HELP = R"(Usage: eprom-burner [--simulate[=DIR]]
The window of the EPROM burner: pick the serial port, the bit rate, the EPROM type, the file and
an action on one of the burner's sockets, then start it.

  --simulate[=DIR]  offer a simulated burner, built into the program, in the port list and
                    select it; DIR keeps the chips of its two sockets as image files between
                    runs (default: eprom-burner/simulated-burner in the user's cache folder)
  --help            show this text and end
  --version         show the version and end

The settings live in EpromBurner.ini in the program's folder when that folder is writable, else
in ~/.config/eprom-burner; the debug file EpromBurner-Debug.htm beside them.
Qt's own options (-platform NAME, ...) are taken as well.
)";

struct GuiOptions
{
    std::optional<std::string> simulateFolder; // set: simulate; empty: the default folder
    // Empty as long as the command line is understood; otherwise main prints it and ends with
    // EXIT_USAGE before a window or a simulated burner is begun.
    std::string error;
};

// Qt needs a display unless a platform is chosen (-platform or QT_QPA_PLATFORM, offscreen say).
bool HasDisplay(int argc, char** argv)
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as unset, so DISPLAY= alone does not pass for a
        // display.
        if (value != nullptr && value[0] != '\0')
            return true;
    }
    for (int i = 1; i < argc; ++i)
    {
        if (std::string_view(argv[i]) == "-platform")
            return true;
    }
    return false;
}

// Must see argv after QApplication has removed Qt's options, since whatever is not a form of
// --simulate is an error here. The loop ends at the first error, so that is the one reported; of
// several valid --simulate options the last wins.
GuiOptions ParseOptions(int argc, char** argv)
{
    GuiOptions options;
    for (int i = 1; i < argc && options.error.empty(); ++i)
    {
        const std::string_view argument = argv[i];
        // An engaged but empty string: main tests whether the optional is set, not whether it has
        // text, so this still asks for the simulation.
        if (argument == "--simulate")
            options.simulateFolder = std::string();
        else if (argument.starts_with("--simulate="))
        {
            // The prefix is 11 characters long, so --simulate=/tmp/chips leaves /tmp/chips.
            // Nothing after the equals sign is refused, because an empty string already means the
            // default folder.
            options.simulateFolder = std::string(argument.substr(std::string_view("--simulate=").size()));
            if (options.simulateFolder->empty())
                options.error = "the option '--simulate=' needs a folder";
        }
        else
            options.error = "unknown option '" + std::string(argument) + "'";
    }
    return options;
}

// Once the dialog has loaded its settings and filled its port list: starts the simulated burner
// (its type 0 chip a 2816 when that is the chosen type, as the command-line program has it),
// offers its port in the list and selects it. Its pseudo-terminal is gone after this run, so the
// stored port stays what it was.
void StartSimulationWhenReady(SimulatedBurner& simulation, const std::string& folder)
{
    // The call returns at once; the lambda runs from the event loop, which main enters only later
    // through AfxWinMain. It holds its own copy of folder but only a reference to simulation,
    // which must therefore outlive the loop.
    QTimer::singleShot(
        0,
        [&simulation, folder]
        {
            auto* dialog = dynamic_cast<CConfigManagerDlg*>(AfxGetApp()->m_pMainWnd);
            // Without the dialog or its port list there is nothing to select in yet. Queueing a
            // new timer instead of waiting here lets the event loop go on and create them.
            if (dialog == nullptr || dialog->m_ComboPort.GetSafeHwnd() == nullptr)
            {
                StartSimulationWhenReady(simulation, folder);
                return;
            }
            const EpromType* type = dialog->GetSelectedEpromType();
            std::string error;
            if (!simulation.Start(folder, type != nullptr && type->Erasable, error))
            {
                std::fprintf(stderr, "eprom-burner: the simulated burner cannot start: %s\n", error.c_str());
                return;
            }
            const std::string port = simulation.PortName();
            std::fprintf(stderr, "eprom-burner: the simulated burner answers on %s\n", port.c_str());
            dialog->OfferPortForThisRun(port.c_str());
        });
}
} // namespace

int main(int argc, char** argv)
{
    // Help and version need no display.
    for (int i = 1; i < argc; ++i)
    {
        // The raw arguments are searched at every position, so --help also works after an unknown
        // option, which ParseOptions would refuse.
        if (std::string_view(argv[i]) == "--help")
        {
            std::fputs(HELP, stdout);
            return 0;
        }
        if (std::string_view(argv[i]) == "--version")
        {
            std::printf("eprom-burner %s\n", EPROM_BURNER_VERSION);
            return 0;
        }
    }
    // Has to come before QApplication, which aborts the process when it finds no usable platform,
    // and which would also have taken the -platform that HasDisplay looks for.
    if (!HasDisplay(argc, argv))
    {
        std::fputs("eprom-burner: there is no display to show the window on (neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set);\neprom-burner-cli runs every action without one.\n",
                   stderr);
        return EXIT_NO_DISPLAY;
    }

    QApplication application(argc, argv); // takes Qt's own options out of argv
    QApplication::setApplicationName(QStringLiteral("eprom-burner"));
    QApplication::setApplicationVersion(QStringLiteral(EPROM_BURNER_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("eprom-burner"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/eprom-burner.png")));

    const GuiOptions options = ParseOptions(argc, argv);
    if (!options.error.empty())
    {
        std::fprintf(stderr, "eprom-burner: %s\nTry 'eprom-burner --help'.\n", options.error.c_str());
        return EXIT_USAGE;
    }

    // Declared before the backend and so destroyed after it: the queued lambda's reference stays
    // valid for as long as AfxWinMain runs.
    SimulatedBurner simulation;
    if (options.simulateFolder)
        StartSimulationWhenReady(simulation, *options.simulateFolder);

    QtBackend backend;
    SetActiveBackend(&backend);
    // A named object, because a temporary would be gone before AfxWinMain starts. A signal ends
    // the dialog with IDCANCEL, so AfxWinMain returns and the cleanup below still runs; without a
    // dialog it does nothing.
    const CloseOnSignals closeOnSignals(
        []
        {
            if (auto* dialog = dynamic_cast<CDialog*>(AfxGetApp()->m_pMainWnd))
                dialog->EndDialog(IDCANCEL);
        });
    const int status = AfxWinMain();
    // The backend is a local of main, so the pointer to it is cleared before it is destroyed.
    SetActiveBackend(nullptr);
    return status;
}
