/*
 * Sends two kinds of message over the session bus: a progress signal for the launcher entry and a
 * notification call. Both first check for a connected bus and return at once without one. Neither
 * reports a failure, so callers can't tell whether anything was shown.
 */
#include "framework/qt/DesktopBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>
#include <QtGlobal>

namespace
{
// The desktop file names the program to the launcher and the notification service alike.
QString ApplicationUri()
{
    return QStringLiteral("application://%1.desktop").arg(QGuiApplication::desktopFileName());
}

QString ApplicationName()
{
    return QGuiApplication::applicationName();
}

// Without an address the bus library would try to launch a bus of its own for the display.
bool HasSessionBus()
{
    return qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") &&
           QDBusConnection::sessionBus().isConnected();
}
} // namespace

namespace DesktopBus
{
void ShowLauncherProgress(int percent)
{
    if (!HasSessionBus())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/com/canonical/unity/launcherentry/eprom_burner"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress-visible"), percent >= 0);
    // Progress travels as a fraction: 45 is sent as 0.45, and -1 as 0.0 with progress-visible
    // false.
    properties.insert(QStringLiteral("progress"), percent >= 0 ? percent / 100.0 : 0.0);
    signal << ApplicationUri() << properties;
    QDBusConnection::sessionBus().send(signal);
}

void Notify(const QString& summary, const QString& body)
{
    if (!HasSessionBus())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
    // The argument types make up the call's signature, so 0u must stay unsigned and -1 signed. The
    // 0 replaces no earlier notification; -1 leaves the display time to the service.
    call << ApplicationName() << 0u << QStringLiteral("eprom-burner") << summary << body << QStringList()
         << hints << -1;
    // Keeps the bus from starting a notification service just for this call.
    call.setAutoStartService(false);
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}
} // namespace DesktopBus
