#pragma once
// Layer app/, the top of the system code: the application object, the main dialog, its settings
// and the action's data transfer. Uses every layer below (burner/, port/, support/, system/), the
// protocol, the image library, the platform's and the framework's public headers and the C++
// standard library; the entry points that put it on a backend are in programs/.
//
// The main dialog: the controls, the settings, the action in progress and the data transfer that
// drives it block by block.

#include "app/ActionProgress.h"
#include "app/ActionResult.h"
#include "app/ChipViewDlg.h"
#include "app/RecentFiles.h"
#include "app/Resource.h"
#include "framework/Framework.h"
#include "port/PortSettings.h"
#include "support/FileReplacement.h"
#include "support/c_Variables.h"
#include "system/c_Callback.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

struct DialogAction;
struct EpromType;
struct ImageFormat;

class CConfigManagerDlg : public CDialog
{
public:
    explicit CConfigManagerDlg(CWnd* parent = nullptr);
    ~CConfigManagerDlg() override;

    enum
    {
        IDD = IDD_CONFIGMANAGER_DIALOG
    };

    static constexpr int COMMAND_BUFFER_SIZE = 2000;
    static constexpr int DATA_BUFFER_SIZE = 50000;

    // Dialog data.
    CButton m_BtnStart;
    CStatic m_Status;
    CButton m_RadioErase;
    CButton m_RadioBlankcheck;
    CButton m_RadioMasterSave;
    CButton m_RadioCopySave;
    CButton m_RadioBurnSlow;
    CButton m_RadioBurnFast;
    CButton m_RadioMasterCompare;
    CButton m_RadioCopyCompare;
    CEdit m_EditFile;
    CComboBox m_ComboEpromType;
    CComboBox m_ComboBitrate;
    CComboBox m_ComboPort;
    CButton m_CheckVerify;
    CButton m_BtnFile;
    CString m_File;

    // Results of the exchanges with the burner; they run on the scheduler thread.
    bool CmdSentCallback(int status, INT_PTR data);
    bool ReadDataCallback(int status, INT_PTR data);
    bool SendData();
    bool CheckRS232(int status);

    // Status line and end of an action; safe on the GUI thread and on the scheduler thread.
    void ShowStatus(CString functionName, CString text);
    bool EndAction();

    // Waits until no action runs (at most milliseconds); true when idle.
    bool WaitUntilIdle(DWORD milliseconds);
    bool IsActionRunning() const { return m_ActionRunning.load(std::memory_order_acquire); }
    // Ends a running action, and carries out a stop asked for earlier; returns once both are done.
    // Not on the window's thread while its modal loop runs (see ActionStopper.h).
    void StopRunningAction();

    // For a front end without the window: the debug switch has no control; what it chooses acts
    // for this run only, and the stored switch stays as it is.
    void SetDebugForThisRun(bool active) { m_DebugForThisRun = active; }
    // A port that only this run has (the simulated burner's): offered in the port list and
    // selected, used like any other, and never stored.
    void OfferPortForThisRun(const CString& name);
    // Called on the GUI thread as each action starts, once its port is open and before its first
    // frame, with the type it runs with (for a simulated burner, which takes the type's chip).
    void SetActionStartHandler(std::function<void(const EpromType&)> handler)
    {
        m_ActionStartHandler = std::move(handler);
    }
    const CString& GetComPort() const { return m_ComPort; }
    // What the window adds to the dialog for its user (the questions before a replace and for a
    // short image, verify after burn, a Start clearing the last result, a relative file path made
    // full) stays out, so that a script's run does what the dialog always did.
    void LeaveOutWindowAdditions() { m_WindowAdditions = false; }
    // A file that only this run has (an image made for the dialog from another format): read or
    // saved in place of the file field's, which stays the file the settings keep. A change of the
    // file field ends it.
    void UseFileForThisRun(const CString& path) { m_FileForThisRun = path; }
    // The type an action started now would use; null when the chosen text names none.
    const EpromType* GetSelectedEpromType() const;
    // A bit rate that the box does not list is used as one from the settings file is: no item
    // selected, the port opened at that rate, the rate stored.
    void SetUnlistedBitrate(const CString& rate)
    {
        m_PortSettings.Bitrate = rate;
        m_ComboBitrate.SetCurSel(CB_ERR);
    }
    // The settings file and the debug file, which no image may replace, whatever its name.
    std::array<CString, 2> GetProgramsOwnFiles() const { return {m_IniFile, m_DebugFile}; }
    // The EPROM's bytes as the last save or compare read them; valid once that action has ended.
    std::span<const BYTE> GetEpromData() const
    {
        return {m_EpromData, static_cast<std::size_t>(m_EpromSize)};
    }
    // How the last action ended; valid once it has ended.
    const ActionResult& GetActionResult() const { return m_Result; }
    // Settings that cannot be stored are told to onFailure, with the message ("The settings could
    // not be stored: REASON"), instead of in the status line at the action's end.
    void SetSettingsFailureHandler(std::function<void(const CString& message)> onFailure)
    {
        m_OnSettingsFailure = std::move(onFailure);
    }
    // Told on the scheduler thread of every block's progress, as the window shows it.
    void SetProgressHandler(std::function<void(const ActionProgress& progress)> onProgress)
    {
        m_OnProgress = std::move(onProgress);
    }
    // A front end without the file field keeps no files used last.
    void KeepNoRecentFiles() { m_KeepRecentFiles = false; }
    const std::vector<std::string>& GetRecentFiles() const { return m_RecentFiles.Files(); }
    // The chip view; null until it was first opened. GUI thread.
    CChipViewDlg* GetChipView() const { return m_ChipView.get(); }

protected:
    HICON m_hIcon;
    c_Callback<CConfigManagerDlg> m_CmdSentCallback;
    c_Callback<CConfigManagerDlg> m_ReadDataCallback;
    int m_TraceClass;
    CString m_DebugFile;
    CString m_IniFile;
    c_Variables m_Variables;
    // The settings of what the window adds, in a section of their own, written only once the user
    // has changed one (m_WindowSettingsStored), so that the settings file of a user who never does
    // stays as it was.
    c_Variables m_WindowSettings;
    bool m_WindowSettingsStored = false;
    BOOL m_VerifyAfterBurn = FALSE;
    BOOL m_DebugActive = FALSE;
    std::optional<bool> m_DebugForThisRun;
    PortSettings m_PortSettings;
    CString m_ComPort;
    CString m_EpromType;
    HANDLE m_hFile;
    int m_EpromSize = 0;
    int m_Offset = 0;
    HWND m_hStatus = nullptr;
    HWND m_hBtnStart = nullptr;
    // The controls that choose what an action does, locked while one runs: what they show is what
    // it runs with. The two radios of the 2816 rule come back as the type allows.
    std::vector<HWND> m_hChoices;
    HWND m_hRadioErase = nullptr;
    HWND m_hRadioBurnSlow = nullptr;
    HWND m_hProgress = nullptr;
    HWND m_hTime = nullptr;
    int m_Compare = 0;
    int m_BurnPhase = 0;
    CString m_Message;
    BYTE m_Command[COMMAND_BUFFER_SIZE] = {};
    BYTE m_FileData[DATA_BUFFER_SIZE] = {};
    DWORD m_ImageBytes = 0;
    BYTE m_EpromData[DATA_BUFFER_SIZE] = {};
    ActionResult m_Result;
    CString m_Caption;    // the dialog's title, without an action's percentage
    CString m_StatusText; // what the status line shows
    ActionProgress m_Progress;
    std::function<void(const ActionProgress&)> m_OnProgress;
    // The image of the last action that read the chip, set on the scheduler thread at its end.
    ChipImage m_LastRead;
    std::mutex m_LastReadMutex;
    std::unique_ptr<CChipViewDlg> m_ChipView;
    RecentFiles m_RecentFiles;
    bool m_KeepRecentFiles = true;

    // Receive interval, receive total and send total time-out of the port, in milliseconds.
    struct PortTimeOuts
    {
        DWORD RxInterval = 200;
        DWORD RxTotal = 5000;
        DWORD TxTotal = 5000;
    } m_TimeOuts;

    // A save replaces its target only once every byte is written.
    FileReplacement m_Save;
    // Why the settings could not be stored for this action ("The settings could not be stored:
    // REASON"); empty when they were.
    CString m_SettingsFailure;
    std::function<void(const CString&)> m_OnSettingsFailure;
    // The file of this run only; empty when the file field's is used.
    CString m_FileForThisRun;
    std::function<void(const EpromType&)> m_ActionStartHandler;
    // The port offered for this run only, and the port to store while it is chosen.
    CString m_PortForThisRun;
    CString m_StoredPort;
    bool m_WindowAdditions = true;
    // Set from the Start button's disabling to the action's end.
    std::atomic<bool> m_ActionRunning{false};
    std::mutex m_IdleMutex;
    std::condition_variable m_IdleCondition;
    // GUI thread only: the user agreed to stop the action and close; the window closes once the
    // stop has been carried out.
    bool m_Closing = false;

    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnPaint();
    void OnDestroy();
    void OnButtonAction();
    void OnSelchangePort();
    void OnEditchangePort();
    // The port list follows the machine's devices: made again when it opens and when a device
    // arrives or goes, the chosen port kept.
    void OnDropdownPort();
    void OnDeviceChange();
    void OnChangeFile();
    // A relative path in the file field becomes the full one (the field's change takes it over).
    void TakeFullFilePath();
    void OnSelchangeBitrate();
    void OnSelchangeEpromType();
    void OnClickedVerify();
    void OnButtonFile();
    void OnButtonView();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    const DialogAction* GetSelectedAction() const;
    bool OpenPort();

    void RegisterSettings(const CString& documentsFolder);
    void SaveSettings();
    void StoreSettings();
    void ShowSettingsFailure();
    void ShowSettings();
    void FillPortList();
    void ShowPort(bool offerAbsent);
    void RefreshPortList();
    // Which of the two radios that depend on the type it allows.
    struct TypeRule
    {
        bool Erase;
        bool BurnSlow;
    };
    TypeRule GetTypeRule() const;
    void ApplyEpromTypeRule(bool uncheck);
    void KeepChoiceHandles();
    void ShowChoicesOfTheAction(const CString& typeComboText);
    void LockChoices();
    void UnlockChoices();
    void WriteFrameHeader(int frameLength, unsigned char action, int typeCode);
    // The file the action reads or saves.
    const CString& DataFile() const;
    bool CheckDataFile();
    bool OpenDataFile(bool read);
    // The format of the file the action reads or saves: by its name in the window; without the
    // window only raw images of the chip's size, which the front end makes of any other file.
    const ImageFormat& DataFileFormat() const;
    // A raw image must be the chip's size; in the window a smaller one is taken for the lowest
    // addresses when the user says so (m_ImageBytes: the bytes of the file that make the image).
    bool CheckImageSize();
    // The image of the file open in m_hFile into m_FileData; false after a refusal.
    bool ReadImage();
    // The chip read into the save's new file, in the file's format.
    bool WriteImage();
    bool CommitSaveFile();
    void Refuse(const char* text, CWnd* focus = nullptr);
    // A question owned by the dialog, under its caption; No is the default.
    bool AskYesOrNo(const CString& question);
    // Asks before a save takes the place of an existing file; true when the save may go on.
    bool MayReplaceFile();
    int Progress() const;
    void ShowProgress(const char* functionName, const char* format);
    void ShowCompareResult();
    // After a burn that succeeded, when the user asked for it: the chip is read back from its
    // socket and compared with the image.
    bool VerifiesAfterBurn() const;
    void VerifyBurn();
    void SaveEpromData();
    void KeepLastRead();
    // The status line's text, and what the user may want to know of it after the action.
    void SetStatusText(const char* text);
    void UseRecentFile();

    // Progress beside the status line, in the title and on the task bar, and the notice at the
    // end of a long action; safe on either thread.
    void StartProgress();
    void ShowBlockProgress();
    void EndProgress();
};
