#pragma once
// The main dialog on the headless backend for the life of a test, with its settings, debug file,
// documents folder and trash in a fresh temporary folder. Header only: suites that also run the
// burner emulator link it themselves.

#include "app/ConfigManagerDlg.h"
#include "app/ProgramFolder.h"
#include "app/Resource.h"
#include "framework/headless/HeadlessBackend.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The dialog with its port time-outs shortened, so that a silent burner is noticed quickly.
class TestDialog : public CConfigManagerDlg
{
public:
    explicit TestDialog(DWORD rxTotalTimeOut)
    {
        m_TimeOuts.RxTotal = rxTotalTimeOut;
        m_TimeOuts.TxTotal = rxTotalTimeOut;
    }
    const CString& DebugFilePath() const { return m_DebugFile; }
};

class DialogHarness
{
public:
    static constexpr DWORD SHORT_TIMEOUT_MS = 1000;
    static constexpr DWORD ACTION_BOUND_MS = 30000;

    DialogHarness() : m_Folder("eprom-app")
    {
        PointUserFoldersInto(m_Environment, m_Folder);
        SetProgramFolderOverride(m_Folder.File("").c_str());
        SetActiveBackend(&m_Backend);
        m_Backend.SetMessageBoxHandler([](const RecordedMessageBox&) { return IDOK; });
    }

    ~DialogHarness()
    {
        Close();
        SetActiveBackend(nullptr);
        SetProgramFolderOverride("");
    }

    const TempDir& Folder() const { return m_Folder; }
    HeadlessBackend& Backend() { return m_Backend; }
    TestDialog& Dialog() { return *m_Dialog; }
    std::string IniPath() const { return m_Folder.File("EpromBurner.ini"); }
    std::string DefaultDataFile() const { return m_Folder.File("Eprom.dat"); }

    // Builds the dialog window (modeless: the test's thread is its GUI thread) and runs its
    // initialisation. Without its window, as eprom-burner-cli runs it: the window's additions are
    // the window suites'.
    void Open(DWORD rxTotalTimeOut = 5000)
    {
        m_Dialog = std::make_unique<TestDialog>(rxTotalTimeOut);
        m_Dialog->LeaveOutWindowAdditions();
        ASSERT_TRUE(m_Dialog->Create());
    }

    // Destroys the window (the settings are saved) and the dialog object.
    void Close()
    {
        if (m_Dialog == nullptr)
            return;
        if (m_Backend.IsOpen())
            m_Dialog->DestroyWindow();
        m_Dialog.reset();
    }

    // Offers the port as if the discovery had listed it, and selects it.
    void SelectPort(const std::string& name)
    {
        const int index = m_Dialog->m_ComboPort.AddString(name.c_str());
        ASSERT_TRUE(m_Backend.SelectIndex(IDC_COMBO_PORT, index));
    }

    void SelectType(const std::string& comboText)
    {
        ASSERT_TRUE(m_Backend.SelectItem(IDC_COMBO_EPROMTYPE, comboText));
    }
    void TypeFile(const std::string& path) { ASSERT_TRUE(m_Backend.TypeText(IDC_EDIT_FILE, path)); }

    // Checks the action's radio button, presses Start and waits for the action's end.
    void Run(int radioId)
    {
        ASSERT_TRUE(m_Backend.CheckRadio(radioId));
        Start();
    }
    void Start()
    {
        m_Backend.ClearMessageBoxes();
        m_StatusBefore = m_Backend.TextHistory(IDC_STATIC_STATUS).size();
        ASSERT_TRUE(m_Backend.Click(IDC_BUTTON_ACTION));
        ASSERT_TRUE(m_Dialog->WaitUntilIdle(ACTION_BOUND_MS)) << "the action did not end";
    }

    // The status texts that the last Start produced, in order.
    std::vector<std::string> StatusTexts() const
    {
        const std::vector<std::string> all = m_Backend.TextHistory(IDC_STATIC_STATUS);
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(m_StatusBefore, all.size())), all.end()};
    }
    std::string Status() const { return m_Backend.Text(IDC_STATIC_STATUS); }

    // The texts of the message boxes that the last Start showed.
    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const RecordedMessageBox& box : m_Backend.MessageBoxes())
            texts.push_back(box.text);
        return texts;
    }

    // True when a save left a file of its own (named for the target and the process) in the
    // test's folder.
    bool SaveFileLeft() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder.Path()))
        {
            if (entry.path().filename().string().ends_with(".EpromBurner-save"))
                return true;
        }
        return false;
    }

private:
    TempDir m_Folder;
    ScopedEnvironment m_Environment;
    HeadlessBackend m_Backend;
    std::unique_ptr<TestDialog> m_Dialog;
    size_t m_StatusBefore = 0;
};
