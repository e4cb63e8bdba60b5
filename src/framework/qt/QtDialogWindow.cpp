#include "framework/qt/QtDialogWindow.h"

#include "framework/qt/GuiThread.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

QtDialogWindow::QtDialogWindow(const DialogTemplate& layout, DialogEvents& events)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowCloseButtonHint |
                  ((layout.style & WS_MINIMIZEBOX) != 0 ? Qt::WindowMinimizeButtonHint : Qt::Widget)),
      m_Layout(layout), m_Events(&events)
{
    AssertGuiThread("QtDialogWindow");
}

QtDialogWindow::~QtDialogWindow() = default;

QWidget* QtDialogWindow::ControlAt(int index) const
{
    return index >= 0 && index < static_cast<int>(m_Controls.size()) ? m_Controls[index] : nullptr;
}

template <typename Call> void QtDialogWindow::CallFramework(Call call)
{
    if (m_Events == nullptr)
        return;
    ++m_FrameworkCalls;
    call(*m_Events);
    --m_FrameworkCalls;
}

void QtDialogWindow::Notify(int controlId, UINT code)
{
    CallFramework([&](DialogEvents& events) { events.OnControlNotify(controlId, code); });
}

int QtDialogWindow::RunModalLoop()
{
    if (!m_ModalEnded)
    {
        QEventLoop loop;
        m_ModalLoop = &loop;
        show();
        raise();
        activateWindow();
        loop.exec(QEventLoop::DialogExec);
        m_ModalLoop = nullptr;
    }
    m_ModalEnded = false;
    return m_ModalResult;
}

void QtDialogWindow::EndModalLoop(int result)
{
    m_ModalResult = result;
    m_ModalEnded = true;
    if (m_ModalLoop != nullptr)
        m_ModalLoop->exit(result);
}

void QtDialogWindow::keyPressEvent(QKeyEvent* event)
{
    // The keys the dialog manager handles reach the dialog when the focused control passes them.
    switch (event->key())
    {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        CallFramework([](DialogEvents& events) { events.OnDialogKey(VK_RETURN); });
        return;
    case Qt::Key_Escape:
        CallFramework([](DialogEvents& events) { events.OnDialogKey(VK_ESCAPE); });
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void QtDialogWindow::closeEvent(QCloseEvent* event)
{
    // The framework decides; it ends the dialog through the cancel path.
    event->ignore();
    CallFramework([](DialogEvents& events) { events.OnCloseRequest(); });
}

void QtDialogWindow::paintEvent(QPaintEvent*)
{
    m_Painting = true;
    CallFramework([](DialogEvents& events) { events.OnPaintRequest(); });
    m_Painting = false;
}

QPainter* QtDialogWindow::TakePaintTarget()
{
    if (!m_Painting)
        return nullptr;
    m_Painting = false;
    return new QPainter(this);
}
