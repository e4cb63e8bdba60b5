#include "framework/qt/CloseOnSignals.h"

#include "framework/qt/GuiThread.h"

#include <QApplication>
#include <QMessageBox>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// The handler may run on any thread; it only writes to a pipe that the GUI thread watches.
int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void Handle(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}
} // namespace

CloseOnSignals::CloseOnSignals(std::function<void()> endMainDialog)
    : m_EndMainDialog(std::move(endMainDialog))
{
    AssertGuiThread("CloseOnSignals");
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_Notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(m_Notifier.get(), &QSocketNotifier::activated, m_Notifier.get(),
                     [this] { EndMainDialog(); });
    Handle(OnTerminationSignal);
}

CloseOnSignals::~CloseOnSignals()
{
    if (!m_Notifier)
        return;
    Handle(SIG_DFL);
    m_Notifier.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void CloseOnSignals::EndMainDialog()
{
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0)
    {
    }
    m_EndMainDialog();
    // The dialog's modal loop ends only once the boxes above it have returned.
    for (QWidget* window : QApplication::topLevelWidgets())
    {
        if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible())
            box->reject();
    }
}
