#include "framework/qt/CloseOnSignals.h"

#include "framework/qt/GuiThread.h"

#include <QMetaObject>
#include <QWidget>

CloseOnSignals::CloseOnSignals(QtBackend& backend, std::function<HWND()> mainWindow)
    : m_Backend(backend), m_MainWindow(std::move(mainWindow)),
      m_Signals([this] { PostClose(); }, TerminationSignals::Repeat::Reported)
{
    AssertGuiThread("CloseOnSignals");
}

// On the platform's signal thread: the window is the GUI thread's.
void CloseOnSignals::PostClose()
{
    if (!m_ClosePosted.exchange(true, std::memory_order_acq_rel))
        QMetaObject::invokeMethod(
            m_Receiver.get(), [this] { CloseMainWindow(); }, Qt::QueuedConnection);
}

void CloseOnSignals::CloseMainWindow()
{
    m_ClosePosted.store(false, std::memory_order_release);
    if (QWidget* window = m_Backend.WidgetOf(m_MainWindow()))
        window->close();
}
