#include "app/ConfigManagerDlg.h"

#include "app/ActionStopper.h"
#include "app/DialogActions.h"
#include "app/ProgramFolder.h"
#include "burner/c_Parser.h"
#include "burner/protocol/BurnerFrame.h"
#include "burner/protocol/EpromTypes.h"
#include "framework/DesktopFunctions.h"
#include "framework/WindowFunctions.h"
#include "images/ImageFormats.h"
#include "platform/Shell.h"
#include "platform/Win32.h"
#include "port/c_Port.h"
#include "support/FileReplacement.h"
#include "support/Paths.h"
#include "support/TextSearch.h"
#include "support/c_Ini.h"

namespace
{
constexpr const char* INI_FILE_NAME = "EpromBurner.ini";
constexpr const char* DEBUG_FILE_NAME = "EpromBurner-Debug.htm";
constexpr const char* DEFAULT_DATA_FILE = "Eprom.dat";
constexpr int MODULE_PATH_SIZE = 400;
constexpr const char* STOP_QUESTION = "An action is running. Stop it and close the program?";
constexpr const char* REPLACE_QUESTION = "%s exists. Replace it?";
constexpr const char* SETTINGS_NOT_STORED = "The settings could not be stored: ";
constexpr const char* ABOUT_CAPTION = "About Eprom Burner";
constexpr const char* LICENCE_TEXT = "MIT License, Copyright (c) 2026 The EPROM Burner developers";

constexpr const char* INI_HEADER_COMMENT =
    "; Handshake: Off, CTS, RTS, RTS+CTS, SoftBidir, SoftToModem (unidirectional), SoftToPC "
    "(unidirectional)\r\n"
    "; StopBits:  2,  1.5,  1\r\n"
    "; Parity:    None, Even, Odd, Mark, Space\r\n"
    "; Bitrate:   230400,115200,57600,38400,19200,9600,4800,2400,1200,600,300\r\n"
    "; ByteSize:  7, 8\r\n"
    "\r\n"
    "; Only change these settings if you exactly know what you are doing !!!";

// A save is written beside its target, under a name of this process's own, until it is complete:
// another running copy of the program that saves to the same file must neither remove nor rename
// the other's unfinished image.
constexpr const char* SAVE_FILE_SUFFIX = ".EpromBurner-save";

// The file dialog's filters: the image files, by the ends of their names, and every file.
std::string ImageFileFilter()
{
    std::string patterns;
    for (const std::string_view extension : ImageFileExtensions())
        patterns.append(patterns.empty() ? "*" : ";*").append(extension);
    return "EPROM images (" + patterns + ")|" + patterns + "|All files (*.*)|*.*||";
}

// The system's text for a Windows error number, without the line end Windows gives it.
CString ErrorText(const DWORD error)
{
    char text[300] = "";
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                       sizeof text, nullptr) == 0)
        FormatInto(text, sizeof text, "error %u", static_cast<unsigned>(error));
    CString reason(text);
    reason.TrimRight(" \r\n");
    return reason;
}
} // namespace

BEGIN_MESSAGE_MAP(CConfigManagerDlg, CDialog)
ON_WM_PAINT()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_BUTTON_ACTION, OnButtonAction)
ON_CBN_SELCHANGE(IDC_COMBO_PORT, OnSelchangePort)
ON_CBN_EDITCHANGE(IDC_COMBO_PORT, OnEditchangePort)
ON_CBN_DROPDOWN(IDC_COMBO_PORT, OnDropdownPort)
ON_WM_DEVICECHANGE()
ON_EN_CHANGE(IDC_EDIT_FILE, OnChangeFile)
ON_CBN_SELCHANGE(IDC_COMBO_BITRATE, OnSelchangeBitrate)
ON_CBN_SELCHANGE(IDC_COMBO_EPROMTYPE, OnSelchangeEpromType)
ON_BN_CLICKED(IDC_CHECK_VERIFY, OnClickedVerify)
ON_BN_CLICKED(IDC_BUTTON_FILE, OnButtonFile)
ON_BN_CLICKED(IDC_BUTTON_VIEW, OnButtonView)
ON_STN_DBLCLK(IDC_STATIC_STATUS, OnButtonView)
ON_COMMAND(IDHELP, OnHelp)
END_MESSAGE_MAP()

CConfigManagerDlg::CConfigManagerDlg(CWnd* parent) : CDialog(IDD, parent)
{
    m_File = "";
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
    m_TraceClass = CLASS_GUI;
    m_CmdSentCallback.Set(this, &CConfigManagerDlg::CmdSentCallback, "CmdSentCallback", m_TraceClass);
    m_ReadDataCallback.Set(this, &CConfigManagerDlg::ReadDataCallback, "ReadDataCallback", m_TraceClass);
    m_hFile = nullptr;
}

CConfigManagerDlg::~CConfigManagerDlg()
{
    StopRunningAction();
    g_System.CloseFile(&m_hFile);
}

void CConfigManagerDlg::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_BUTTON_ACTION, m_BtnStart);
    DDX_Control(exchange, IDC_STATIC_STATUS, m_Status);
    DDX_Control(exchange, IDC_RADIO_ERASE, m_RadioErase);
    DDX_Control(exchange, IDC_RADIO_BLANKCHECK, m_RadioBlankcheck);
    DDX_Control(exchange, IDC_RADIO_MASTER_SAVE, m_RadioMasterSave);
    DDX_Control(exchange, IDC_RADIO_COPY_SAVE, m_RadioCopySave);
    DDX_Control(exchange, IDC_RADIO_BURN_SLOW, m_RadioBurnSlow);
    DDX_Control(exchange, IDC_RADIO_BURN_FAST, m_RadioBurnFast);
    DDX_Control(exchange, IDC_RADIO_MASTER_COMPARE, m_RadioMasterCompare);
    DDX_Control(exchange, IDC_RADIO_COPY_COMPARE, m_RadioCopyCompare);
    DDX_Control(exchange, IDC_EDIT_FILE, m_EditFile);
    DDX_Control(exchange, IDC_COMBO_EPROMTYPE, m_ComboEpromType);
    DDX_Control(exchange, IDC_COMBO_BITRATE, m_ComboBitrate);
    DDX_Control(exchange, IDC_COMBO_PORT, m_ComboPort);
    DDX_Control(exchange, IDC_CHECK_VERIFY, m_CheckVerify);
    DDX_Control(exchange, IDC_BUTTON_FILE, m_BtnFile);
    DDX_Text(exchange, IDC_EDIT_FILE, m_File);
}

BOOL CConfigManagerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    g_System.SetMainWindow(GetSafeHwnd());

    char modulePath[MODULE_PATH_SIZE] = {};
    GetModuleFileNameA(nullptr, modulePath, MODULE_PATH_SIZE);
    FillPortList();

    const CString programFolder = GetProgramFolder(GetFolderPart(modulePath));
    m_IniFile = programFolder + INI_FILE_NAME;
    g_Ini.AssignIniFile(m_IniFile, INI_HEADER_COMMENT);

    CString documentsFolder;
    if (!g_System.GetShellFolder(CSIDL_PERSONAL, &documentsFolder))
        documentsFolder = programFolder;
    RegisterSettings(documentsFolder);
    m_Variables.LoadAll();
    m_WindowSettings.LoadAll();
    m_WindowSettingsStored = g_Ini.CheckSection("Window", nullptr);
    m_StoredPort = m_ComPort;

    UpdateData(FALSE);
    ShowSettings();
    m_RecentFiles.Load(g_Ini, m_File, g_System.FileExists(m_File));

    m_DebugFile = programFolder + DEBUG_FILE_NAME;
    g_System.RemoveFile(m_DebugFile);

    SHAutoComplete(m_EditFile.GetSafeHwnd(), SHACF_FILESYSTEM);
    OfferRecentFiles(m_EditFile.GetSafeHwnd(), m_RecentFiles.Files());
    m_EditFile.SetFocus();
    m_hStatus = m_Status.GetSafeHwnd();
    m_hBtnStart = m_BtnStart.GetSafeHwnd();
    KeepChoiceHandles();
    m_hProgress = ::GetDlgItem(GetSafeHwnd(), IDC_PROGRESS);
    m_hTime = ::GetDlgItem(GetSafeHwnd(), IDC_STATIC_TIME);
    GetWindowText(m_Caption);
    m_Closing = false;
    return TRUE;
}

void CConfigManagerDlg::KeepChoiceHandles()
{
    const CWnd* const choices[] = {&m_ComboPort,     &m_ComboBitrate,     &m_ComboEpromType,
                                   &m_EditFile,      &m_RadioMasterSave,  &m_RadioMasterCompare,
                                   &m_RadioCopySave, &m_RadioCopyCompare, &m_RadioBlankcheck,
                                   &m_RadioBurnFast, &m_CheckVerify,      &m_BtnFile};
    m_hChoices.clear();
    for (const CWnd* control : choices)
        m_hChoices.push_back(control->GetSafeHwnd());
    m_hRadioErase = m_RadioErase.GetSafeHwnd();
    m_hRadioBurnSlow = m_RadioBurnSlow.GetSafeHwnd();
}

void CConfigManagerDlg::ShowChoicesOfTheAction(const CString& typeComboText)
{
    // A stored type without its voltage text selects no item, and runs all the same.
    if (m_ComboEpromType.GetCurSel() == CB_ERR)
        m_ComboEpromType.SetCurSel(m_ComboEpromType.FindStringExact(-1, typeComboText));
}

void CConfigManagerDlg::LockChoices()
{
    for (HWND control : m_hChoices)
        ::EnableWindow(control, FALSE);
    ::EnableWindow(m_hRadioErase, FALSE);
    ::EnableWindow(m_hRadioBurnSlow, FALSE);
}

void CConfigManagerDlg::UnlockChoices()
{
    // Read before any control is given back: from then on the user may change the type.
    const TypeRule rule = GetTypeRule();
    ::EnableWindow(m_hRadioErase, rule.Erase);
    ::EnableWindow(m_hRadioBurnSlow, rule.BurnSlow);
    for (HWND control : m_hChoices)
        ::EnableWindow(control, TRUE);
}

void CConfigManagerDlg::FillPortList()
{
    m_ComboPort.ResetContent();
    CString name;
    for (unsigned index = 0; GetToken(g_System.ComPortList, "|", index, &name, nullptr) && !name.IsEmpty();
         ++index)
        m_ComboPort.AddString(name);
    if (!m_PortForThisRun.IsEmpty() && m_ComboPort.FindStringExact(-1, m_PortForThisRun) == CB_ERR)
        m_ComboPort.AddString(m_PortForThisRun);
}

void CConfigManagerDlg::ShowPort(bool offerAbsent)
{
    // As the device is named. One that is not attached now stays offered and selected, so that
    // Start tells why it cannot be opened; one the user typed stays typed.
    int port = m_ComboPort.FindStringExact(-1, m_ComPort);
    if (port == CB_ERR && offerAbsent && !m_ComPort.IsEmpty())
        port = m_ComboPort.AddString(m_ComPort);
    if (port == CB_ERR)
    {
        m_ComboPort.SetWindowText(m_ComPort);
        return;
    }
    m_ComboPort.SetCurSel(port);
    m_ComboPort.GetLBText(port, m_ComPort);
}

void CConfigManagerDlg::RefreshPortList()
{
    const bool chosenFromList = m_ComboPort.GetCurSel() != CB_ERR;
    g_System.EnumComPorts();
    FillPortList();
    ShowPort(chosenFromList);
}

void CConfigManagerDlg::RegisterSettings(const CString& documentsFolder)
{
    m_Variables.RegisterBool(&g_Ini, "Debug", "DebugActive", FALSE, &m_DebugActive);
    m_Variables.RegisterString(&g_Ini, "Settings", "ComPort", "", &m_ComPort);
    m_Variables.RegisterString(&g_Ini, "Settings", "Bitrate", "9600", &m_PortSettings.Bitrate);
    m_Variables.RegisterString(&g_Ini, "Settings", "ByteSize", "8", &m_PortSettings.ByteSize);
    m_Variables.RegisterString(&g_Ini, "Settings", "HandShake", "RTS+CTS", &m_PortSettings.HandShake);
    m_Variables.RegisterString(&g_Ini, "Settings", "Parity", "None", &m_PortSettings.Parity);
    m_Variables.RegisterString(&g_Ini, "Settings", "StopBits", "2", &m_PortSettings.StopBits);
    m_Variables.RegisterString(&g_Ini, "Settings", "File", documentsFolder + DEFAULT_DATA_FILE, &m_File);
    m_Variables.RegisterString(&g_Ini, "Settings", "EpromType", "", &m_EpromType);
    m_WindowSettings.RegisterBool(&g_Ini, "Window", "VerifyAfterBurn", FALSE, &m_VerifyAfterBurn);
}

void CConfigManagerDlg::ShowSettings()
{
    ShowPort(true);
    m_ComboBitrate.SetCurSel(m_ComboBitrate.FindStringExact(-1, m_PortSettings.Bitrate));
    m_ComboEpromType.SetCurSel(m_ComboEpromType.FindStringExact(-1, m_EpromType));
    ApplyEpromTypeRule(false);
    m_CheckVerify.SetCheck(m_VerifyAfterBurn ? BST_CHECKED : BST_UNCHECKED);
}

CConfigManagerDlg::TypeRule CConfigManagerDlg::GetTypeRule() const
{
    // By the item's whole text: a type the list does not show is burned slowly and not erased.
    const EpromType* shown = FindEpromTypeOfComboText(m_EpromType.Str());
    return {shown != nullptr && shown->Erasable, shown == nullptr || shown->BurnsSlow};
}

void CConfigManagerDlg::ApplyEpromTypeRule(bool uncheck)
{
    const TypeRule rule = GetTypeRule();
    m_RadioErase.EnableWindow(rule.Erase);
    m_RadioBurnSlow.EnableWindow(rule.BurnSlow);
    if (!uncheck)
        return;
    if (!rule.Erase)
        m_RadioErase.SetCheck(BST_UNCHECKED);
    if (!rule.BurnSlow)
        m_RadioBurnSlow.SetCheck(BST_UNCHECKED);
}

void CConfigManagerDlg::OnPaint()
{
    if (!IsIconic())
    {
        CDialog::OnPaint();
        return;
    }
    CPaintDC context(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context.GetSafeHdc()), 0);
    const int iconWidth = GetSystemMetrics(SM_CXICON);
    const int iconHeight = GetSystemMetrics(SM_CYICON);
    CRect client;
    GetClientRect(&client);
    context.DrawIcon((client.Width() - iconWidth + 1) / 2, (client.Height() - iconHeight + 1) / 2, m_hIcon);
}

void CConfigManagerDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // The window it owns goes before it.
    m_ChipView.reset();
    StopRunningAction();
    g_System.CloseFile(&m_hFile);
    if (m_WindowAdditions)
        TakeFullFilePath();
    SaveSettings();
}

void CConfigManagerDlg::OfferPortForThisRun(const CString& name)
{
    m_PortForThisRun = name;
    m_ComPort = name;
    ShowPort(true);
}

void CConfigManagerDlg::SaveSettings()
{
    StoreSettings();
    if (m_KeepRecentFiles)
        m_RecentFiles.Store(g_Ini, m_File);
    // What failed is the file: a value too long for it is the request's to refuse.
    const DWORD error = g_Ini.GetWriteError();
    if (error == ERROR_SUCCESS)
    {
        m_SettingsFailure.Empty();
        return;
    }
    m_SettingsFailure = CString(SETTINGS_NOT_STORED) + ErrorText(error);
    g_System.Trace(m_SettingsFailure, "CConfigManagerDlg::SaveSettings", TRACE_WARNING, m_TraceClass);
    if (m_OnSettingsFailure)
        m_OnSettingsFailure(m_SettingsFailure);
}

void CConfigManagerDlg::StoreSettings()
{
    // The port of this run only is used like any other but never stored: the stored one stays.
    const CString used = m_ComPort;
    if (!m_PortForThisRun.IsEmpty() && m_ComPort == m_PortForThisRun)
        m_ComPort = m_StoredPort;
    m_Variables.SaveAll();
    m_ComPort = used;
    if (m_WindowSettingsStored)
        m_WindowSettings.SaveAll();
}

bool CConfigManagerDlg::AskYesOrNo(const CString& question)
{
    // The dialog's own title: while an action runs the window's shows its percentage.
    return ::MessageBoxA(GetSafeHwnd(), question, m_Caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
           IDYES;
}

bool CConfigManagerDlg::MayReplaceFile()
{
    // A folder or a device is refused later as a file that cannot be opened; only a file is replaced.
    const DWORD attributes = GetFileAttributesA(m_File);
    if (!m_WindowAdditions || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return true;
    CString question;
    question.Format(REPLACE_QUESTION, static_cast<const char*>(m_File));
    return AskYesOrNo(question);
}

void CConfigManagerDlg::UseRecentFile()
{
    // The user's file, not one this run was given in its place.
    if (m_KeepRecentFiles && m_RecentFiles.Use(m_File))
        OfferRecentFiles(m_EditFile.GetSafeHwnd(), m_RecentFiles.Files());
}

void CConfigManagerDlg::OnButtonView()
{
    if (!m_ChipView)
        m_ChipView = std::make_unique<CChipViewDlg>(this, GetProgramsOwnFiles());
    ChipImage image;
    {
        std::lock_guard lock(m_LastReadMutex);
        image = m_LastRead;
    }
    m_ChipView->Show(std::move(image));
}

void CConfigManagerDlg::OnHelp()
{
    const CString text = m_Caption + "\nVersion " EPROM_BURNER_VERSION "\n\n" + LICENCE_TEXT +
                         "\n\nSettings: " + m_IniFile + "\nDebug file: " + m_DebugFile;
    ::MessageBoxA(GetSafeHwnd(), text, ABOUT_CAPTION, MB_OK | MB_ICONINFORMATION);
}

// In the window the note comes after the action's last text, which would otherwise overwrite it.
void CConfigManagerDlg::ShowSettingsFailure()
{
    if (!m_SettingsFailure.IsEmpty() && !m_OnSettingsFailure)
        ShowStatus("SaveSettings", m_SettingsFailure);
}

void CConfigManagerDlg::OnCancel()
{
    // Exit, Escape and the close box all come here. A burn ended half-way may cost the chip, so
    // a running action ends only when the user says so; No, the default, leaves it running.
    if (IsActionRunning())
    {
        // Asked once: the stop the user agreed to is under way.
        if (m_Closing || !AskYesOrNo(STOP_QUESTION))
            return;
        m_Closing = true;
        // The action may have ended while the question was open; if not, its end needs this
        // thread (the window system carries the Start button's enabling here): this thread goes
        // on serving the window, and the close request that follows the stop closes it.
        if (IsActionRunning())
            return ActionStopper::StopThenClose(this);
    }
    CDialog::OnCancel();
}

void CConfigManagerDlg::OnSelchangePort()
{
    const int selection = m_ComboPort.GetCurSel();
    if (selection == CB_ERR)
        return;
    m_ComboPort.GetLBText(selection, m_ComPort);
    if (m_ComPort != m_PortForThisRun)
        m_StoredPort = m_ComPort;
}

void CConfigManagerDlg::OnEditchangePort()
{
    // Stored as typed: a path the discovery does not list (a pseudo-terminal) is a port, too.
    m_ComboPort.GetWindowText(m_ComPort);
    if (m_ComPort != m_PortForThisRun)
        m_StoredPort = m_ComPort;
}

void CConfigManagerDlg::OnDropdownPort()
{
    RefreshPortList();
}

void CConfigManagerDlg::OnDeviceChange()
{
    RefreshPortList();
}

void CConfigManagerDlg::OnSelchangeBitrate()
{
    const int selection = m_ComboBitrate.GetCurSel();
    if (selection != CB_ERR)
        m_ComboBitrate.GetLBText(selection, m_PortSettings.Bitrate);
}

void CConfigManagerDlg::OnSelchangeEpromType()
{
    const int selection = m_ComboEpromType.GetCurSel();
    if (selection == CB_ERR)
        return;
    m_ComboEpromType.GetLBText(selection, m_EpromType);
    ApplyEpromTypeRule(true);
}

void CConfigManagerDlg::OnClickedVerify()
{
    m_VerifyAfterBurn = m_CheckVerify.GetCheck() == BST_CHECKED ? TRUE : FALSE;
    m_WindowSettingsStored = true;
}

void CConfigManagerDlg::OnButtonFile()
{
    // A save names a file that may not exist yet; the other actions read an existing one.
    const DialogAction* action = GetSelectedAction();
    const bool save = action != nullptr && action->File == FileUse::Writes;
    CFileDialog chooser(!save, GetFullPath(m_File), ImageFileFilter().c_str(), this);
    if (chooser.DoModal() == IDOK)
        m_EditFile.SetWindowText(chooser.GetPathName());
}

void CConfigManagerDlg::OnChangeFile()
{
    UpdateData(TRUE);
    // The user's own file takes the place of the one this run was given.
    m_FileForThisRun.Empty();
}

void CConfigManagerDlg::TakeFullFilePath()
{
    // The settings keep the file for later runs, which may start in another folder.
    const CString full = GetFullPath(m_File);
    if (full != m_File)
        m_EditFile.SetWindowText(full);
}

const CString& CConfigManagerDlg::DataFile() const
{
    return m_FileForThisRun.IsEmpty() ? m_File : m_FileForThisRun;
}

void CConfigManagerDlg::OnButtonAction()
{
    // The window is closing: between the stop and the close, Start is enabled again.
    if (m_Closing)
        return;
    UpdateData(TRUE);
    if (m_WindowAdditions)
    {
        // A refusal shows no result of an action before it.
        ::SetWindowTextA(m_hStatus, "");
        TakeFullFilePath();
    }
    EndAction();
    // A refused request fails, whatever the action before it ended with.
    m_Result = {};
    m_SettingsFailure.Empty();
    if (m_DebugForThisRun.value_or(m_DebugActive != FALSE))
        g_System.OpenDebugFile(m_DebugFile, "1.0");

    const DialogAction* action = GetSelectedAction();
    if (action == nullptr)
        return Refuse("No action selected.");
    m_Compare = action->Compare ? 1 : 0;
    const EpromType* type = GetSelectedEpromType();
    if (type == nullptr)
        return Refuse("No Eprom type selected.", &m_ComboEpromType);
    const int typeCode = type->TypeCode;
    m_EpromSize = static_cast<int>(type->Size);
    // A path that the settings file cannot hold would be dropped from it silently, and the next
    // start would use another file.
    if (!m_Variables.CanSaveAll())
        return Refuse("The specified file could not be opened.", &m_EditFile);
    // Asked before the settings are rewritten: the rewrite gives the settings file a new identity,
    // and a second hard link to the old one would no longer be recognised.
    const bool readsFile = action->File == FileUse::Reads;
    if (action->File == FileUse::Writes && LeadsToAnyOf(DataFile(), GetProgramsOwnFiles()))
        return Refuse("The specified file could not be opened.", &m_EditFile);
    if (action->File == FileUse::Writes && !MayReplaceFile())
        return;
    SaveSettings();

    m_Offset = 0;
    const BurnerAction& burnerAction = BurnerActionOf(*action);
    const int frameLength = static_cast<int>(burnerAction.FrameLength);
    WriteFrameHeader(frameLength, action->Code, typeCode);

    if (readsFile && !CheckDataFile())
        return;
    if (action->File != FileUse::None && !OpenDataFile(readsFile))
        return;

    // The item chosen, or the device path typed.
    m_ComboPort.GetWindowText(m_ComPort);
    if (m_ComPort.IsEmpty())
        return Refuse("No port selected.");
    if (!OpenPort())
    {
        m_Message = "The port could not be opened !\nProbably it is in use or wrong parameters.";
        if (!g_Port.GetOpenFailure().IsEmpty())
            m_Message += "\n" + g_Port.GetOpenFailure();
        return Refuse(m_Message, &m_ComboPort);
    }

    ShowChoicesOfTheAction(type->ComboText);
    LockChoices();
    if (m_ActionStartHandler)
        m_ActionStartHandler(*type);
    if (action->File != FileUse::None)
        UseRecentFile();
    m_ActionRunning.store(true, std::memory_order_release);
    ::EnableWindow(m_hBtnStart, FALSE);
    StartProgress();
    // A burn's frames carry the file's blocks.
    if (burnerAction.SecondResult)
    {
        m_BurnPhase = 0;
        SendData();
        return;
    }
    ShowStatus("OnButtonAction", "Sending command...");
    g_Parser.SendCommand(m_Command, frameLength, 1, &m_CmdSentCallback);
}

const DialogAction* CConfigManagerDlg::GetSelectedAction() const
{
    for (const DialogAction& action : g_DialogActions)
    {
        if (::SendMessageA(::GetDlgItem(GetSafeHwnd(), action.RadioId), BM_GETCHECK, 0, 0) == BST_CHECKED)
            return &action;
    }
    return nullptr;
}

const EpromType* CConfigManagerDlg::GetSelectedEpromType() const
{
    CString name = GetTextBefore(m_EpromType, "(");
    name.TrimRight(" ");
    return FindEpromType(name.Str());
}

void CConfigManagerDlg::WriteFrameHeader(int frameLength, unsigned char action, int typeCode)
{
    m_Command[FRAME_LENGTH_HIGH] = static_cast<BYTE>(frameLength >> 8);
    m_Command[FRAME_LENGTH_LOW] = static_cast<BYTE>(frameLength & 0xFF);
    m_Command[FRAME_ACTION] = action;
    m_Command[FRAME_TYPE_CODE] = static_cast<BYTE>(typeCode);
    m_Command[FRAME_ADDRESS_HIGH] = 0;
    m_Command[FRAME_ADDRESS_LOW] = 0;
    m_Command[FRAME_BLOCK_LENGTH_HIGH] = BLOCK_SIZE >> 8;
    m_Command[FRAME_BLOCK_LENGTH_LOW] = BLOCK_SIZE & 0xFF;
}

bool CConfigManagerDlg::CheckDataFile()
{
    if (!g_System.FileExists(DataFile()))
    {
        Refuse("The specified file does not exist.", &m_EditFile);
        return false;
    }
    // A device or a FIFO has no size to compare and may block or act when it is read.
    if ((GetFileAttributesA(DataFile()) & FILE_ATTRIBUTE_DEVICE) != 0)
    {
        Refuse("The specified file could not be opened.", &m_EditFile);
        return false;
    }
    return CheckImageSize();
}

bool CConfigManagerDlg::OpenDataFile(bool read)
{
    if (read)
    {
        m_hFile = g_System.OpenFile(DataFile(), true);
        if (m_hFile == nullptr)
        {
            Refuse("The specified file could not be opened.", &m_EditFile);
            return false;
        }
        return ReadImage();
    }
    if (m_Save.Begin(DataFile(), SAVE_FILE_SUFFIX) != FileReplacement::Start::Begun)
    {
        Refuse("The specified file could not be opened.", &m_EditFile);
        return false;
    }
    return true;
}

bool CConfigManagerDlg::CommitSaveFile()
{
    const CString target = m_Save.Target();
    if (m_Save.Commit())
        return true;
    const DWORD error = GetLastError();
    m_Message.Format("The file \"%s\" could not be replaced", static_cast<const char*>(target));
    g_System.TraceApiError(m_Message, "CConfigManagerDlg::CommitSaveFile", m_TraceClass, error);
    return false;
}

void CConfigManagerDlg::Refuse(const char* text, CWnd* focus)
{
    m_Save.Discard();
    ::MessageBoxA(GetSafeHwnd(), text, "Error", MB_OK | MB_ICONSTOP);
    if (focus != nullptr)
        focus->SetFocus();
    ShowSettingsFailure();
}

bool CConfigManagerDlg::OpenPort()
{
    if (m_ComPort.IsEmpty())
        return false;
    g_System.Trace(m_ComPort, "CConfigManagerDlg::OpenPort", TRACE_INFORMATION, m_TraceClass);
    if (!g_Port.OpenPort(m_ComPort))
        return false;
    m_PortSettings.CheckParity = false;
    m_PortSettings.AbortOnError = false;
    if (!g_Port.ConfigPort(m_PortSettings))
        return false;
    return g_Port.SetTimeOuts(m_TimeOuts.RxInterval, m_TimeOuts.RxTotal, m_TimeOuts.TxTotal);
}

void CConfigManagerDlg::ShowStatus(CString functionName, CString text)
{
    g_System.Trace(text, CString("CConfigManagerDlg::") + functionName, TRACE_INFORMATION, m_TraceClass);
    SetStatusText(text);
}

void CConfigManagerDlg::SetStatusText(const char* text)
{
    m_StatusText = text;
    ::SetWindowTextA(m_hStatus, text);
}

bool CConfigManagerDlg::EndAction()
{
    const bool ended = IsActionRunning();
    m_Save.Discard();
    g_System.CloseFile(&m_hFile);
    g_Port.ClosePort();
    if (ended)
    {
        ShowSettingsFailure();
        EndProgress();
    }
    UnlockChoices();
    ::EnableWindow(m_hBtnStart, TRUE);
    // Told under the lock: a waiter that finds the action ended may destroy the dialog at once, and
    // only gets the lock once the notification is out.
    std::lock_guard lock(m_IdleMutex);
    m_ActionRunning.store(false, std::memory_order_release);
    m_IdleCondition.notify_all();
    return true;
}

bool CConfigManagerDlg::WaitUntilIdle(DWORD milliseconds)
{
    std::unique_lock lock(m_IdleMutex);
    return m_IdleCondition.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                    [this] { return !m_ActionRunning.load(std::memory_order_acquire); });
}

void CConfigManagerDlg::StopRunningAction()
{
    ActionStopper::Stop(this);
}
