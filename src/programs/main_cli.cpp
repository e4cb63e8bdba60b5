// eprom-burner-cli: the main dialog on the headless window backend, driven from the command line
// as a user drives the window, for scripts.

#include "app/ActionOutcome.h"
#include "app/ConfigManagerDlg.h"
#include "burner/protocol/EpromTypes.h"
#include "framework/headless/HeadlessBackend.h"
#include "programs/main_cli_interruption.h"
#include "programs/main_cli_options.h"
#include "programs/simulation/SimulatedBurner.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace
{
constexpr int EXIT_SUCCEEDED = 0;
constexpr int EXIT_NEGATIVE = 1;
constexpr int EXIT_FAILED = 2;
constexpr int EXIT_USAGE = 64;

// The exit status that the status line's last text stands for.
int ExitStatusFor(const std::string& status)
{
    switch (OutcomeOfStatus(status))
    {
    case ActionOutcome::Succeeded:
        return EXIT_SUCCEEDED;
    case ActionOutcome::Negative:
        return EXIT_NEGATIVE;
    case ActionOutcome::Failed:
        break;
    }
    return EXIT_FAILED;
}

// The settings keep the file for later runs, which may start in another folder.
std::string FullPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

const char* ComboTextOfType(const std::string& name)
{
    for (const EpromType& type : g_EpromTypes)
    {
        if (name == type.Name)
            return type.ComboText;
    }
    return "";
}

// One run: applies the options to the dialog's controls, presses Start and waits for the end.
class Session
{
public:
    Session(const CliOptions& options, HeadlessBackend& backend) : m_Options(options), m_Backend(backend) {}

    int ExitStatus() const { return m_ExitStatus; }

    void Run(CConfigManagerDlg& dialog)
    {
        if (m_Options.Debug)
            dialog.SetDebugActive(*m_Options.Debug);
        if (m_Options.Bitrate)
            m_Backend.SelectItem(IDC_COMBO_BITRATE, *m_Options.Bitrate);
        if (m_Options.Type)
            m_Backend.SelectItem(IDC_COMBO_EPROMTYPE, ComboTextOfType(*m_Options.Type));
        if (m_Options.File)
            m_Backend.TypeText(IDC_EDIT_FILE, FullPath(*m_Options.File));
        if (!ChoosePort(dialog))
            return;
        m_Backend.CheckRadio(RadioOfAction());
        if (!Start(dialog))
            return;
        dialog.WaitUntilIdle(INFINITE);
        {
            std::lock_guard lock(m_RunningMutex);
            m_Running = nullptr;
        }
        // An action ended from outside never counts as done, whatever its last status text says.
        m_ExitStatus = m_Ended ? EXIT_FAILED : ExitStatusFor(m_Backend.Text(IDC_STATIC_STATUS));
    }

    // On the interruption's thread: ends the action, or keeps one from starting.
    void Interrupt()
    {
        std::lock_guard lock(m_RunningMutex);
        m_Interrupted = true;
        if (m_Running == nullptr)
            return;
        m_Ended = m_Running->IsActionRunning();
        m_Running->StopRunningAction();
    }

private:
    // Start is pressed under the lock, so that an interruption either comes first and nothing
    // starts, or comes after and finds the action running.
    bool Start(CConfigManagerDlg& dialog)
    {
        std::lock_guard lock(m_RunningMutex);
        if (m_Interrupted)
            return false;
        m_Backend.Click(IDC_BUTTON_ACTION);
        m_Running = &dialog;
        return true;
    }

    bool ChoosePort(CConfigManagerDlg& dialog)
    {
        std::string port;
        if (m_Options.Simulate)
        {
            std::string error;
            const bool eeprom = m_Backend.SelectedText(IDC_COMBO_EPROMTYPE) == ERASABLE_EPROM_TYPE;
            if (!m_Simulation.Start(m_Options.SimulateFolder, eeprom, error))
            {
                std::fprintf(stderr, "eprom-burner-cli: the simulated burner cannot start: %s\n",
                             error.c_str());
                return false;
            }
            port = m_Simulation.PortName();
        }
        else if (m_Options.Port)
            port = *m_Options.Port;
        else if (dialog.m_ComboPort.GetCurSel() == CB_ERR)
            port = dialog.GetComPort().Str();
        if (port.empty())
            return true;
        // A port that the discovery did not list is offered as an item, as if it had been found.
        int index = dialog.m_ComboPort.FindStringExact(-1, port.c_str());
        if (index == CB_ERR)
            index = dialog.m_ComboPort.AddString(port.c_str());
        m_Backend.SelectIndex(IDC_COMBO_PORT, index);
        return true;
    }

    int RadioOfAction() const
    {
        for (const CliAction& action : CliActions())
        {
            if (m_Options.Action == action.Name)
                return action.RadioId;
        }
        return 0;
    }

    const CliOptions& m_Options;
    HeadlessBackend& m_Backend;
    SimulatedBurner m_Simulation;
    int m_ExitStatus = EXIT_FAILED;
    std::mutex m_RunningMutex;
    CConfigManagerDlg* m_Running = nullptr;
    bool m_Interrupted = false;
    bool m_Ended = false;
};
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const CliOptions options = ParseCliOptions(arguments);
    switch (options.Kind)
    {
    case CliOptions::Help:
        std::fputs(CliHelpText(), stdout);
        return EXIT_SUCCEEDED;
    case CliOptions::Version:
        std::printf("eprom-burner-cli %s\n", EPROM_BURNER_VERSION);
        return EXIT_SUCCEEDED;
    case CliOptions::UsageError:
        std::fprintf(stderr, "eprom-burner-cli: %s\nTry 'eprom-burner-cli --help'.\n",
                     options.Message.c_str());
        return EXIT_USAGE;
    case CliOptions::Run:
        break;
    }

    HeadlessBackend backend;
    SetActiveBackend(&backend);
    backend.SetTextChangeHandler(
        [](int id, const std::string& text)
        {
            if (id == IDC_STATIC_STATUS)
            {
                std::printf("%s\n", text.c_str());
                std::fflush(stdout);
            }
        });
    Session session(options, backend);
    backend.SetModalLoopStartHandler(
        [&session]
        {
            auto* dialog = dynamic_cast<CConfigManagerDlg*>(AfxGetApp()->m_pMainWnd);
            if (dialog == nullptr)
                return;
            session.Run(*dialog);
            dialog->EndDialog(IDCANCEL);
        });
    {
        CliInterruption interruption([&session] { session.Interrupt(); });
        AfxWinMain();
        if (interruption.Happened())
            std::fputs("eprom-burner-cli: interrupted; the action was ended\n", stderr);
    }
    SetActiveBackend(nullptr);
    return session.ExitStatus();
}
