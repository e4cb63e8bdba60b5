// The dialog's side of an action once its first frame is sent: the results of the exchanges
// arrive here, on the scheduler thread, and chain the next block until the action ends.

#include "app/ConfigManagerDlg.h"
#include "burner/c_Parser.h"
#include "burner/protocol/BurnerFrame.h"
#include "burner/protocol/ResultCodes.h"
#include "framework/WindowFunctions.h"
#include "port/c_Port.h"

#include <cstring>
#include <string>

namespace
{
constexpr const char* COMPARE_EQUAL_TEXT = "Compare Result: Eprom and file are equal.";
constexpr const char* SAVED_TO_FILE_TEXT = "Eprom content successfully saved to file.";

// "Compare Result: Eprom and file differ in N Bytes !"
std::string CompareDifferText(unsigned differences)
{
    return "Compare Result: Eprom and file differ in " + std::to_string(differences) + " Bytes !";
}

// "Error: The connection to the burner was lost: /dev/ttyACM0 is gone."
std::string ConnectionLostText(const CString& device)
{
    return "Error: The connection to the burner was lost: " + device.Str() + " is gone.";
}

// What a result the status line shows says of the action, should it be the last.
ActionOutcome OutcomeOfResult(unsigned char code)
{
    switch (code)
    {
    case RESULT_OK:
        return ActionOutcome::Succeeded;
    case RESULT_NOT_BLANK:
        return ActionOutcome::Negative;
    default:
        return ActionOutcome::Failed;
    }
}
} // namespace

int CConfigManagerDlg::Progress() const
{
    return m_Offset * 100 / m_EpromSize;
}

void CConfigManagerDlg::ShowProgress(const char* functionName, const char* format)
{
    // A block under way undoes what the result before it said: the action has not ended well yet.
    m_Result = {};
    m_Message.Format(format, static_cast<unsigned>(Progress()));
    ShowStatus(functionName, m_Message);
    ShowBlockProgress();
}

bool CConfigManagerDlg::CheckRS232(int status)
{
    if (status != EXCHANGE_OK)
        m_Result = {};
    switch (status)
    {
    case EXCHANGE_OK:
        return true;
    case EXCHANGE_FAILED:
        if (g_Port.IsDeviceLost())
            ShowStatus("CheckRS232", ConnectionLostText(g_Port.GetDevicePath()).c_str());
        else
            ShowStatus("CheckRS232", EXCHANGE_FAILED_TEXT);
        return false;
    case EXCHANGE_TIMEOUT:
        ShowStatus("CheckRS232", EXCHANGE_TIMEOUT_TEXT);
        return false;
    default:
        return false;
    }
}

bool CConfigManagerDlg::CmdSentCallback(int status, INT_PTR data)
{
    if (!CheckRS232(status))
    {
        EndAction();
        return true;
    }
    const BYTE code = *reinterpret_cast<const BYTE*>(data);
    m_Message = GetResultText(code);
    g_System.Trace(m_Message, "CConfigManagerDlg::CmdSentCallback", TRACE_INFORMATION, m_TraceClass);
    // The text the status line shows is what the action ends with when nothing follows.
    if (code != RESULT_BURNING)
    {
        SetStatusText(m_Message);
        m_Result.Outcome = OutcomeOfResult(code);
    }
    if (IsErrorResult(code))
    {
        EndAction();
        return true;
    }
    // A read's block follows its result; a burn goes on with the block's second result or the
    // next block; any other action ends with its one result.
    const BurnerAction& action = g_BurnerActions[m_Command[FRAME_ACTION]];
    if (action.DataBytes > 0)
    {
        ShowProgress("CmdSentCallback", "Reading data  %u%%");
        g_Parser.Listen(action.DataBytes, &m_ReadDataCallback);
    }
    else if (action.SecondResult)
        SendData();
    else
        EndAction();
    return true;
}

bool CConfigManagerDlg::SendData()
{
    m_BurnPhase = m_BurnPhase == 0 ? 1 : 0;
    if (m_BurnPhase == 1)
    {
        if (m_Offset >= m_EpromSize)
        {
            EndAction();
            return true;
        }
        ShowProgress("SendData", "Burning data  %u%%");
        std::memcpy(m_Command + FRAME_DATA, m_FileData + m_Offset, BLOCK_SIZE);
        g_Parser.SendCommand(m_Command, FRAME_LENGTH_BURN, 1, &m_CmdSentCallback);
        return true;
    }
    m_Offset += BLOCK_SIZE;
    m_Command[FRAME_ADDRESS_HIGH] = static_cast<BYTE>(m_Offset / ADDRESS_UNIT);
    g_System.Trace("Request second answer from burner.", "CConfigManagerDlg::SendData", TRACE_INFORMATION,
                   m_TraceClass);
    g_Parser.Listen(1, &m_CmdSentCallback);
    return true;
}

bool CConfigManagerDlg::ReadDataCallback(int status, INT_PTR data)
{
    if (!CheckRS232(status))
    {
        EndAction();
        return true;
    }
    std::memcpy(m_EpromData + m_Offset, reinterpret_cast<const BYTE*>(data), BLOCK_SIZE);
    m_Offset += BLOCK_SIZE;
    m_Command[FRAME_ADDRESS_HIGH] = static_cast<BYTE>(m_Offset / ADDRESS_UNIT);
    if (m_Offset < m_EpromSize)
    {
        g_Parser.SendCommand(m_Command, FRAME_LENGTH_READ, 1, &m_CmdSentCallback);
        return true;
    }
    KeepLastRead();
    if (m_Compare == 1)
        ShowCompareResult();
    else
        SaveEpromData();
    EndAction();
    return true;
}

void CConfigManagerDlg::KeepLastRead()
{
    const std::size_t size = static_cast<std::size_t>(m_EpromSize);
    std::lock_guard lock(m_LastReadMutex);
    m_LastRead.Chip.assign(m_EpromData, m_EpromData + size);
    if (m_Compare == 1)
        m_LastRead.File.assign(m_FileData, m_FileData + size);
    else
        m_LastRead.File.clear();
}

void CConfigManagerDlg::ShowCompareResult()
{
    unsigned differences = 0;
    for (int index = 0; index < m_EpromSize; ++index)
    {
        if (m_FileData[index] != m_EpromData[index])
            ++differences;
    }
    m_Result = {differences > 0 ? ActionOutcome::Negative : ActionOutcome::Succeeded, differences};
    if (differences > 0)
        ShowStatus("ReadDataCallback", CompareDifferText(differences).c_str());
    else
        ShowStatus("ReadDataCallback", COMPARE_EQUAL_TEXT);
}

void CConfigManagerDlg::SaveEpromData()
{
    DWORD count = static_cast<DWORD>(m_EpromSize);
    g_System.WriteFile(m_Save.Handle(), m_EpromData, &count);
    // The new file replaces the old one only when it holds the whole EPROM.
    if (count == static_cast<DWORD>(m_EpromSize) && CommitSaveFile())
    {
        m_Result.Outcome = ActionOutcome::Succeeded;
        ShowStatus("ReadDataCallback", SAVED_TO_FILE_TEXT);
        return;
    }
    SetStatusText("");
    ::MessageBoxA(GetSafeHwnd(), "Error writing the specified file.", "Error", MB_OK | MB_ICONSTOP);
}
