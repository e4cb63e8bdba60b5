// The application framework on the headless backend: dialogs, data exchange, message maps,
// controls, driving a dialog as a user would, and window functions from other threads.
#include "framework/Framework.h"
#include "framework/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr int kEdit = 101;
constexpr int kStart = 120;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

constexpr ControlTemplate kControls[] = {
    {kEdit, ControlKind::Edit, "", {4, 4, 80, 12}, kChild | WS_TABSTOP | WS_GROUP},
    {kStart, ControlKind::PushButton, "Start", {4, 20, 40, 14}, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Exit", {50, 20, 40, 14}, kChild | WS_TABSTOP},
};

constexpr DialogTemplate kLayout = {
    500, "Test", "MS Sans Serif", 8, {0, 0, 100, 40}, WS_POPUP | WS_CAPTION, 0, kControls,
};

class SmokeDialog : public CDialog
{
public:
    SmokeDialog() : CDialog(kLayout) {}
    std::vector<std::string> m_Log;
    CString m_Text;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, kEdit, m_Text); }
    afx_msg void OnStart() { m_Log.push_back("start " + m_Text.Str()); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SmokeDialog, CDialog)
ON_BN_CLICKED(kStart, OnStart)
END_MESSAGE_MAP()

class FrameworkSmoke : public testing::Test
{
protected:
    void SetUp() override { SetActiveBackend(&m_Backend); }
    void TearDown() override { SetActiveBackend(nullptr); }
    HeadlessBackend m_Backend;
};

TEST_F(FrameworkSmoke, ModalDialogRunsHandlersUntilCancelled)
{
    SmokeDialog dialog;
    m_Backend.SetModalLoopStartHandler(
        [&]
        {
            m_Backend.TypeText(kEdit, "abc");
            dialog.UpdateData(TRUE);
            m_Backend.PressKey(VK_RETURN);
            m_Backend.Click(IDCANCEL);
        });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_Log, std::vector<std::string>{"start abc"});
}
} // namespace
