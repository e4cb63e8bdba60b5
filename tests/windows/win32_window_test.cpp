// The main dialog on the native backend (under Wine with Xvfb): the questions the window asks come
// as user32's message boxes owned by the dialog, with No the default, and what No leaves alone.

#include "app/ConfigManagerDlg.h"
#include "app/ProgramFolder.h"
#include "app/Resource.h"
#include "framework/win32/User32.h"
#include "framework/win32/Win32Backend.h"
#include "port/c_Port.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace
{
constexpr const wchar_t* CAPTION = L"Dravik Eprom Burner by Vantrix";

std::string Narrow(const std::wstring& wide)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), length, nullptr, nullptr);
    text.resize(text.size() - 1);
    return text;
}

// What a message box asked and offered, as a user meets it.
struct SeenBox
{
    std::string text;
    bool yesAndNo = false;
    bool noIsDefault = false;
    bool ownedByTheDialog = false;
};

class Win32WindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetProgramFolderOverride(m_Folder.File("").c_str());
        SetActiveBackend(&m_Backend);
        ASSERT_TRUE(m_Dialog.Create());
    }
    void TearDown() override
    {
        m_Dialog.DestroyWindow();
        SetActiveBackend(nullptr);
        SetProgramFolderOverride("");
    }

    HWND Control(int id) const { return User32GetDlgItem(m_Dialog.GetSafeHwnd(), id); }
    void Choose(int comboId, const char* item)
    {
        const HWND combo = Control(comboId);
        const LRESULT index =
            SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(std::wstring(item, item + strlen(item)).c_str()));
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageW(m_Dialog.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo));
    }

    // Presses Start; every message box it shows is answered in turn, and each is noted.
    std::vector<SeenBox> StartAnswering(std::vector<int> answers)
    {
        std::vector<SeenBox> seen;
        std::thread user(
            [&]
            {
                for (const int answer : answers)
                    seen.push_back(Answer(answer));
            });
        SendMessageW(Control(IDC_BUTTON_ACTION), BM_CLICK, 0, 0);
        user.join();
        return seen;
    }

    // Suites run side by side on one Wine desktop: another one's dialogs are not this test's.
    static bool IsOurs(HWND window)
    {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        return process == GetCurrentProcessId();
    }

    // The next message box over the dialog (within 10 seconds), answered with the button.
    SeenBox Answer(int answer) const
    {
        SeenBox seen;
        HWND box = nullptr;
        for (int tries = 0; tries < 1000 && box == nullptr; ++tries)
        {
            for (HWND window = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); window != nullptr;
                 window = FindWindowExW(nullptr, window, L"#32770", nullptr))
            {
                if (window != m_Dialog.GetSafeHwnd() && IsWindowVisible(window) && IsOurs(window))
                    box = window;
            }
            if (box == nullptr)
                Sleep(10);
        }
        if (box == nullptr)
            return seen;
        wchar_t text[512] = L"";
        GetDlgItemTextW(box, 0xFFFF, text, 512);
        seen.text = Narrow(text);
        seen.yesAndNo = GetDlgItem(box, IDYES) != nullptr && GetDlgItem(box, IDNO) != nullptr;
        // The dialog manager marks the default button while the box starts.
        const HWND no = GetDlgItem(box, IDNO);
        for (int tries = 0; tries < 200 && no != nullptr && !seen.noIsDefault; ++tries)
        {
            seen.noIsDefault = (GetWindowLongW(no, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
            if (!seen.noIsDefault)
                Sleep(10);
        }
        seen.ownedByTheDialog = GetWindow(box, GW_OWNER) == m_Dialog.GetSafeHwnd();
        PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
        // The next box is another one.
        for (int tries = 0; tries < 1000 && IsWindow(box); ++tries)
            Sleep(10);
        return seen;
    }

    TempDir m_Folder{"eprom-win32-window"};
    Win32Backend m_Backend;
    CConfigManagerDlg m_Dialog;
};

TEST_F(Win32WindowTest, ASaveOntoAnExistingFileAsksAndNoLeavesItAsItWas)
{
    ASSERT_TRUE(m_Folder.Write("image.bin", "the old image"));
    Choose(IDC_COMBO_EPROMTYPE, "2716       ( 25 V )");
    SetWindowTextA(Control(IDC_EDIT_FILE), m_Folder.File("image.bin").c_str());
    SendMessageW(Control(IDC_RADIO_MASTER_SAVE), BM_CLICK, 0, 0);
    const std::vector<SeenBox> seen = StartAnswering({IDNO});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, m_Folder.File("image.bin") + " exists. Replace it?");
    EXPECT_TRUE(seen[0].yesAndNo);
    EXPECT_TRUE(seen[0].noIsDefault);
    EXPECT_TRUE(seen[0].ownedByTheDialog);
    EXPECT_FALSE(g_Port.IsOpen());
    EXPECT_EQ(m_Folder.Read("image.bin"), "the old image");
}

TEST_F(Win32WindowTest, AShortImageIsUsedOnlyWhenTheUserSaysSo)
{
    ASSERT_TRUE(m_Folder.Write("image.bin", std::string(1000, 'x')));
    Choose(IDC_COMBO_EPROMTYPE, "2716       ( 25 V )");
    SetWindowTextA(Control(IDC_EDIT_FILE), m_Folder.File("image.bin").c_str());
    SendMessageW(Control(IDC_RADIO_BURN_FAST), BM_CLICK, 0, 0);
    const std::vector<SeenBox> seen = StartAnswering({IDNO, IDOK});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text,
              "The file holds 1000 bytes, the EPROM 2048. Use it for the lowest addresses, the rest FF?");
    EXPECT_TRUE(seen[0].noIsDefault);
    EXPECT_EQ(seen[1].text, "The specified file must have the same size as the Eprom. (2048 Bytes)");
    EXPECT_FALSE(g_Port.IsOpen());
}
} // namespace
