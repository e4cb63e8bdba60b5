// eprom-burner-cli: the main dialog on the headless window backend, driven from the command line
// as a user drives the window, for scripts.

#include "app/ConfigManagerDlg.h"
#include "app/DialogActions.h"
#include "burner/protocol/EpromTypes.h"
#include "framework/headless/HeadlessBackend.h"
#include "images/Checksums.h"
#include "images/ImageComparison.h"
#include "images/ImageFormats.h"
#include "port/ComPortDiscovery.h"
#include "programs/ConsoleEscapes.h"
#include "programs/DialogImage.h"
#include "programs/PortList.h"
#include "programs/StatusPrinter.h"
#include "programs/main_cli_interruption.h"
#include "programs/main_cli_options.h"
#include "programs/simulation/SimulatedBurner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int EXIT_SUCCEEDED = 0;
constexpr int EXIT_NEGATIVE = 1;
constexpr int EXIT_FAILED = 2;
constexpr int EXIT_USAGE = 64;
// What --verify runs after a burn.
constexpr std::string_view VERIFY_ACTION = "compare-copy";

void PrintUsageError(const std::string& problem)
{
    std::fprintf(stderr, "eprom-burner-cli: %s\nTry 'eprom-burner-cli --help'.\n", problem.c_str());
}

int ExitStatusFor(ActionOutcome outcome)
{
    switch (outcome)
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

bool SavesToStandardOutput(const CliOptions& options)
{
    return IsSaveAction(options.Action) && options.File == STANDARD_STREAM_FILE;
}

// Status texts go where the image does not: a save to standard output prints them on standard error.
std::FILE* StatusStream(const CliOptions& options)
{
    return SavesToStandardOutput(options) ? stderr : stdout;
}

StatusPrinter::Mode PrinterMode(const CliOptions& options)
{
    if (options.Quiet)
        return StatusPrinter::Mode::Quiet;
    return isatty(fileno(StatusStream(options))) ? StatusPrinter::Mode::OneLine : StatusPrinter::Mode::Lines;
}

// One run: applies the options to the dialog's controls, presses Start and waits for the end.
class Session
{
public:
    Session(const CliOptions& options, HeadlessBackend& backend)
        : m_Options(options), m_Backend(backend), m_Escapes(StatusStream(options)),
          m_Printer(
              StatusStream(options), PrinterMode(options), [this] { EndAfterWriteFailure(); },
              m_Escapes.Available() ? StatusPrinter::LineErase::Escape : StatusPrinter::LineErase::Spaces)
    {
    }
    ~Session() { JoinWriteFailureStop(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // A run whose status texts could not all be written fails, whatever its action ended with.
    int ExitStatus() const { return m_Printer.WriteError() != 0 ? EXIT_FAILED : m_ExitStatus; }
    int WriteError() const { return m_Printer.WriteError(); }

    void ShowStatus(const std::string& text) { m_Printer.Show(text); }

    // Settings that could not be stored during the run: one line on standard error at its end.
    const std::string& SettingsFailure() const { return m_SettingsFailure; }

    void Run(CConfigManagerDlg& dialog)
    {
        dialog.LeaveOutWindowAdditions();
        dialog.SetSettingsFailureHandler([this](const CString& message)
                                         { m_SettingsFailure = message.Str(); });
        ApplyOptions(dialog);
        if (!FitsTheStoredType(dialog) || !ChoosePort(dialog))
            return;
        if (PrepareImage(dialog))
            RunActions(dialog);
        JoinWriteFailureStop();
    }

    // On the interruption's thread: ends the action, or keeps one from starting.
    void Interrupt()
    {
        std::lock_guard lock(m_RunningMutex);
        m_Interrupted = true;
        m_WaitStop.Set();
        if (m_Running == nullptr)
            return;
        m_Ended = m_Running->IsActionRunning();
        m_Running->StopRunningAction();
    }

    // The status texts cannot be written any more (the reader of a pipe left): the run ends as
    // Ctrl-C ends it. The write may have failed on the scheduler thread, whose completions the
    // stop waits for, so the stop runs on a thread of its own.
    void EndAfterWriteFailure()
    {
        std::lock_guard lock(m_WriteFailureMutex);
        if (!m_WriteFailureStop.joinable())
            m_WriteFailureStop = std::thread([this] { Interrupt(); });
    }

private:
    void JoinWriteFailureStop()
    {
        std::thread stop;
        {
            std::lock_guard lock(m_WriteFailureMutex);
            stop = std::move(m_WriteFailureStop);
        }
        if (stop.joinable())
            stop.join();
    }

    void ApplyOptions(CConfigManagerDlg& dialog)
    {
        // The command line has no file field to offer them in.
        dialog.KeepNoRecentFiles();
        if (m_Options.Debug)
            dialog.SetDebugForThisRun(*m_Options.Debug);
        if (m_Options.Bitrate)
            SelectBitrate(dialog, *m_Options.Bitrate);
        if (m_Options.Type)
            m_Backend.SelectItem(IDC_COMBO_EPROMTYPE, FindEpromType(*m_Options.Type)->ComboText);
        if (m_Options.File && *m_Options.File != STANDARD_STREAM_FILE)
            m_Backend.TypeText(IDC_EDIT_FILE, FullPath(*m_Options.File));
    }

    // A type the command line names is checked with the options; the stored one is checked here.
    bool FitsTheStoredType(const CConfigManagerDlg& dialog)
    {
        const EpromType* type = dialog.GetSelectedEpromType();
        const std::string problem = type != nullptr ? ActionTypeProblem(m_Options.Action, *type) : "";
        if (problem.empty())
            return true;
        PrintUsageError(problem);
        m_ExitStatus = EXIT_USAGE;
        return false;
    }

    void SelectBitrate(CConfigManagerDlg& dialog, const std::string& rate)
    {
        const std::vector<std::string> listed = m_Backend.Items(IDC_COMBO_BITRATE);
        if (std::find(listed.begin(), listed.end(), rate) != listed.end())
            m_Backend.SelectItem(IDC_COMBO_BITRATE, rate);
        else
            dialog.SetUnlistedBitrate(rate.c_str());
    }

    void RunActions(CConfigManagerDlg& dialog)
    {
        if (m_Options.Checksum && IsBurnAction(m_Options.Action) && m_Image.FileImage().size() == m_ChipSize)
            m_Printer.PrintLine(ChecksumLine(m_Image.FileImage()));
        std::string_view last = m_Options.Action;
        bool done = RunAction(dialog, last);
        // Only a burn that succeeded is read back.
        if (done && m_Options.Verify && m_ExitStatus == EXIT_SUCCEEDED)
        {
            m_Printer.ActionEnded();
            last = VERIFY_ACTION;
            done = RunAction(dialog, last);
        }
        done = done && DeliverSave(dialog, last);
        m_Printer.ActionEnded();
        m_Printer.RunEnded();
        if (done)
            ReportResult(dialog, last);
    }

    // false when the action did not start or was ended from outside.
    bool RunAction(CConfigManagerDlg& dialog, std::string_view action)
    {
        m_Backend.CheckRadio(FindDialogAction(action)->RadioId);
        if (!Start(dialog))
        {
            m_ExitStatus = EXIT_FAILED;
            return false;
        }
        dialog.WaitUntilIdle(INFINITE);
        {
            std::lock_guard lock(m_RunningMutex);
            m_Running = nullptr;
        }
        // An action ended from outside never counts as done, whatever it had reached.
        m_ExitStatus = m_Ended ? EXIT_FAILED : ExitStatusFor(dialog.GetActionResult().Outcome);
        return !m_Ended;
    }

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

    // The file for the dialog: the user's, or a raw image made for it. false when the run ends here.
    bool PrepareImage(CConfigManagerDlg& dialog)
    {
        const std::string userFile = m_Backend.Text(IDC_EDIT_FILE);
        const EpromType* type = dialog.GetSelectedEpromType();
        // Without a type the dialog refuses the action before it looks at the file.
        if (type == nullptr)
            return true;
        m_ChipSize = type->Size;
        const bool standardStream = m_Options.File == STANDARD_STREAM_FILE;
        const std::string file = standardStream ? std::string(STANDARD_STREAM_FILE) : userFile;
        const ImageFormat* format = standardStream ? &RawImageFormat() : &ImageFormatOfPath(file);
        if (m_Options.Format)
            format = ImageFormatNamed(*m_Options.Format);
        const ImageLayout layout = ImageLayoutOf(m_Options);
        std::string dialogFile = userFile;
        std::string error;
        bool prepared = LayoutFits(*format, layout, file, error);
        if (prepared && IsSaveAction(m_Options.Action))
            prepared = m_Image.PrepareSave(file, *format, m_ChipSize, layout, dialog.GetProgramsOwnFiles(),
                                           dialogFile, error);
        else if (prepared && ReadsFileAction(m_Options.Action))
            prepared = m_Image.PrepareRead(file, *format, m_ChipSize, layout, dialogFile, error);
        if (!prepared)
        {
            if (!error.empty())
                std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        // The dialog's text that the save succeeded waits until this program has written it.
        if (m_Image.DeliversSave())
            m_Printer.HoldLastText();
        // The settings keep the user's file, not the one made for the dialog.
        if (dialogFile != userFile)
            dialog.UseFileForThisRun(dialogFile.c_str());
        return true;
    }

    // false with the message when the file cannot take what --offset asks of it.
    bool LayoutFits(const ImageFormat& format, const ImageLayout& layout, const std::string& file,
                    std::string& error) const
    {
        const std::string problem = LayoutProblem(format, m_ChipSize, layout);
        if (problem.empty())
            return true;
        const char* stream = IsSaveAction(m_Options.Action) ? "standard output" : "standard input";
        error = "eprom-burner-cli: " + (file == STANDARD_STREAM_FILE ? std::string(stream) : file) + ": " +
                problem;
        return false;
    }

    // After a save (the last action) succeeded: the image where the user wants it, when the dialog
    // saved it for this program to write. false, with the action's text taken back, when it cannot
    // be written.
    bool DeliverSave(CConfigManagerDlg& dialog, std::string_view action)
    {
        if (!IsSaveAction(action) || dialog.GetActionResult().Outcome != ActionOutcome::Succeeded)
            return true;
        std::string error;
        if (m_Image.DeliverSave(dialog.GetEpromData(), error))
            return true;
        m_Printer.TakeBackLastText();
        std::fprintf(stderr, "%s\n", error.c_str());
        m_ExitStatus = EXIT_FAILED;
        return false;
    }

    // After the last action (action) ended, and a save was written: the differing bytes and the
    // checksum of what was read.
    void ReportResult(CConfigManagerDlg& dialog, std::string_view action)
    {
        const ActionOutcome outcome = dialog.GetActionResult().Outcome;
        const bool saved = IsSaveAction(action) && outcome == ActionOutcome::Succeeded;
        const bool compared = IsCompareAction(action) && outcome != ActionOutcome::Failed;
        if (!saved && !compared)
            return;
        const std::span<const BYTE> chip = dialog.GetEpromData();
        if (compared && m_Options.DiffLimit)
        {
            for (const std::string& line : DifferenceLines(m_Image.FileImage(), chip, *m_Options.DiffLimit))
                m_Printer.PrintLine(line);
        }
        if (m_Options.Checksum)
            m_Printer.PrintLine(ChecksumLine(chip));
    }

    bool ChoosePort(CConfigManagerDlg& dialog)
    {
        if (m_Options.Simulate)
            return StartSimulation(dialog);
        std::string port;
        if (m_Options.Port)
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

    // The simulated burner's pseudo-terminal is gone after this run, and its name may later be
    // another program's terminal: it is offered for this run only, and the stored port stays.
    bool StartSimulation(CConfigManagerDlg& dialog)
    {
        std::string error;
        if (!m_Simulation.Start(m_Options.SimulateFolder, error))
        {
            std::fprintf(stderr, "eprom-burner-cli: the simulated burner cannot start: %s\n", error.c_str());
            return false;
        }
        m_Simulation.OfferIn(dialog);
        return true;
    }

    const CliOptions& m_Options;
    HeadlessBackend& m_Backend;
    const ConsoleEscapes m_Escapes; // before the printer, which asks it how to erase its line
    StatusPrinter m_Printer;
    SimulatedBurner m_Simulation;
    WaitStop m_WaitStop;
    DialogImage m_Image{m_WaitStop};
    std::string m_SettingsFailure;
    std::size_t m_ChipSize = 0;
    int m_ExitStatus = EXIT_FAILED;
    std::mutex m_RunningMutex;
    CConfigManagerDlg* m_Running = nullptr;
    bool m_Interrupted = false;
    bool m_Ended = false;
    std::mutex m_WriteFailureMutex;
    std::thread m_WriteFailureStop; // the printer reports one failure only, so there is one stop at most
};

void ReportWriteError(std::FILE* stream, int error)
{
    std::fprintf(stderr, "eprom-burner-cli: Error writing %s: %s\n",
                 stream == stdout ? "standard output" : "standard error", std::strerror(error));
}

// What standard output could not take fails a listing as it fails a run.
int Listing(const std::function<void()>& print)
{
    errno = 0;
    print();
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return EXIT_SUCCEEDED;
    ReportWriteError(stdout, errno != 0 ? errno : EIO);
    return EXIT_FAILED;
}

// A reader that leaves (a pipe into head) makes a write fail with EPIPE, which ends the run as any
// failed write does, instead of killing the program between two blocks of a burn.
void IgnoreBrokenPipes()
{
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

void ListPorts()
{
#ifdef _WIN32
    const std::vector<std::string> lines = PortNameLines(EnumerateComPorts(true).Str());
#else
    const std::vector<std::string> lines =
        PortListLines(EnumerateComPorts(true).Str(), "/dev", "/dev/serial/by-id");
#endif
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
}
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const CliOptions options = ParseCliOptions(arguments);
    IgnoreBrokenPipes();
    switch (options.Kind)
    {
    case CliOptions::Help:
        return Listing([] { std::fputs(CliHelpText(), stdout); });
    case CliOptions::Version:
        return Listing([] { std::printf("eprom-burner-cli %s\n", EPROM_BURNER_VERSION); });
    case CliOptions::UsageError:
        PrintUsageError(options.Message);
        return EXIT_USAGE;
    case CliOptions::ListPorts:
        return Listing(ListPorts);
    case CliOptions::Run:
        break;
    }
    if (!options.Note.empty())
        std::fprintf(stderr, "eprom-burner-cli: %s\n", options.Note.c_str());

    HeadlessBackend backend;
    SetActiveBackend(&backend);
    Session session(options, backend);
    backend.SetTextChangeHandler(
        [&session](int id, const std::string& text)
        {
            if (id == IDC_STATIC_STATUS)
                session.ShowStatus(text);
        });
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
    if (!session.SettingsFailure().empty())
        std::fprintf(stderr, "eprom-burner-cli: %s\n", session.SettingsFailure().c_str());
    if (session.WriteError() != 0)
        ReportWriteError(StatusStream(options), session.WriteError());
    return session.ExitStatus();
}
