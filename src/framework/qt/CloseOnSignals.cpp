#include "framework/qt/CloseOnSignals.h"

#include "framework/qt/GuiThread.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>

CloseOnSignals::CloseOnSignals(std::function<void()> endMainDialog)
    : m_EndMainDialog(std::move(endMainDialog)),
      m_Signals([this] { PostEnd(); }, TerminationSignals::Repeat::Reported)
{
    AssertGuiThread("CloseOnSignals");
}

// On the platform's signal thread: the dialog is the GUI thread's.
void CloseOnSignals::PostEnd()
{
    if (!m_EndPosted.exchange(true, std::memory_order_acq_rel))
        QMetaObject::invokeMethod(
            m_Receiver.get(), [this] { EndMainDialog(); }, Qt::QueuedConnection);
}

void CloseOnSignals::EndMainDialog()
{
    m_EndPosted.store(false, std::memory_order_release);
    m_EndMainDialog();
    // The dialog's modal loop ends only once the boxes above it have returned.
    for (QWidget* window : QApplication::topLevelWidgets())
    {
        if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible())
            box->reject();
    }
}
