// The notice at the end of a long action while the user works in another window: a desktop
// notification on the session bus, here a private one (the suite runs under dbus-run-session)
// with a notification service of the suite's own that records what it is told.
#include "support/GuiWait.h"
#include "support/QtWindowDriver.h"

#include "app/ConfigManagerDlg.h"
#include "app/ProgramFolder.h"
#include "app/Resource.h"
#include "port/c_Port.h"
#include "support/BurnerInFolder.h"
#include "support/RandomImage.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace
{
// org.freedesktop.Notifications as far as a sender needs it: Notify is recorded and answered.
class FakeNotifications : public QDBusVirtualObject
{
public:
    struct Notice
    {
        QString summary;
        QString body;
    };

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Other calls are left unhandled. Of the eight arguments of Notify, the summary is at
        // index 3 and the body at 4.
        if (message.member() != QLatin1String("Notify") || message.arguments().size() != 8)
            return false;
        m_Notices.push_back({message.arguments()[3].toString(), message.arguments()[4].toString()});
        // The reply carries the notification's id, which has to be an unsigned integer on the bus,
        // hence 1u.
        connection.send(message.createReply(QVariantList{1u}));
        return true;
    }
    const std::vector<Notice>& Notices() const { return m_Notices; }

private:
    std::vector<Notice> m_Notices;
};

// Fixture that puts a recording notification service on the bus before the dialog exists, then
// runs a save long enough to be worth a notice while another window is active.
class NoticeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Service.isConnected()) << "no session bus: run the suite under dbus-run-session";
        // The object is registered before the name, so a sender that finds the service also finds
        // the object behind it.
        ASSERT_TRUE(m_Service.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"),
                                                    &m_Notifications));
        ASSERT_TRUE(m_Service.registerService(QStringLiteral("org.freedesktop.Notifications")));
        PointUserFoldersInto(m_Environment, m_Folder);
        SetProgramFolderOverride((m_Folder.Path() + "/").c_str());
        SetActiveBackend(&m_Backend);
    }
    void TearDown() override
    {
        if (m_Dialog)
            m_Dialog->DestroyWindow();
        m_Dialog.reset();
        SetActiveBackend(nullptr);
        SetProgramFolderOverride("");
        // Given back so that a later SetUp in the same process can register both again.
        m_Service.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_Service.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }

    // A 27256 saved from a burner that answers late: well over ten seconds.
    void RunALongSave()
    {
        // 32768 bytes are 64 blocks of 512, so a delay of 200 ms for each block alone adds up to
        // 12.8 seconds.
        ASSERT_TRUE(m_Folder.Write("master.bin", RandomImage(32768, 7)));
        BurnerSimConfig slow;
        slow.Faults.Delay = std::chrono::milliseconds(200);
        ASSERT_TRUE(m_Burner.Start(slow));
        m_Dialog = std::make_unique<CConfigManagerDlg>();
        ASSERT_TRUE(m_Dialog->Create());
        m_Driver.emplace(m_Backend, m_Dialog->GetSafeHwnd());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_Driver->Window()));
        // The port is chosen from the list here, so the pseudo-terminal's name is added to the
        // list first.
        m_Dialog->m_ComboPort.AddString(m_Burner.PortName().c_str());
        ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_PORT, QString::fromStdString(m_Burner.PortName())));
        ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_EPROMTYPE, QStringLiteral("27256     ( 12 V )")));
        m_Driver->TypeText(IDC_EDIT_FILE, QString::fromStdString(m_Folder.File("image.bin")));
        m_Driver->ClickRadioIndicator(IDC_RADIO_MASTER_SAVE);
        m_Driver->ClickButton(IDC_BUTTON_ACTION);
        // The user turns to another window.
        m_Elsewhere.show();
        m_Elsewhere.activateWindow();
        // The other window must be active before the action ends, otherwise the dialog would still
        // be the one in use. The delayed answers leave the time for this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_Elsewhere));
        ASSERT_TRUE(
            ProcessEventsUntil([&] { return !m_Dialog->IsActionRunning(); }, std::chrono::seconds(60)));
    }

    // A named connection of its own, separate from the shared one of
    // QDBusConnection::sessionBus(), so the fake service has its own place on the bus.
    QDBusConnection m_Service =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notifications"));
    FakeNotifications m_Notifications;
    // Belongs to the same process; for this test it is enough that the dialog is not the active
    // window.
    QWidget m_Elsewhere;
    TempDir m_Folder{"eprom-notice"};
    ScopedEnvironment m_Environment;
    QtBackend m_Backend;
    BurnerInFolder m_Burner{m_Folder};
    std::unique_ptr<CConfigManagerDlg> m_Dialog;
    std::optional<QtWindowDriver> m_Driver;
};

TEST_F(NoticeTest, ALongActionThatEndsWhileTheUserWorksElsewhereIsNotified)
{
    RunALongSave();
    // The notice travels over the bus and may arrive after the action has ended, so it is waited
    // for separately.
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return !m_Notifications.Notices().empty(); }, std::chrono::seconds(10)));
    // Fatal, because the lines below index the first notice.
    ASSERT_EQ(m_Notifications.Notices().size(), 1u);
    EXPECT_EQ(m_Notifications.Notices()[0].summary, "Dravik Eprom Burner by Vantrix");
    // The same sentence that the status line shows after a successful save.
    EXPECT_EQ(m_Notifications.Notices()[0].body, "Eprom content successfully saved to file.");
}
} // namespace
