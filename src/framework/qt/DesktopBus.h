#pragma once
// What the desktop offers over the session bus: the task bar entry's progress (the launcher
// entry protocol that the docks of KDE and GNOME read) and notifications (freedesktop.org). Both
// are left out quietly where there is no session bus. GUI thread only.

#include <QString>

namespace DesktopBus
{
// percent from 0 to 100 on the program's launcher entry; a negative one takes it away.
void ShowLauncherProgress(int percent);
// A notification from the program; nothing waits for its answer.
void Notify(const QString& summary, const QString& body);
} // namespace DesktopBus
