/*
 * Passes the user's actions on a dialog to its DialogEvents and keeps the focus as the Windows
 * dialog manager would. Calls to the framework go through CallFramework, which does nothing once
 * the dialog is detached and counts the calls under way. RunModalLoop blocks in a nested event
 * loop until EndModalLoop stores a result. Tab, arrow keys and the handling of disabled controls
 * work on template indices, which m_Layout and m_Controls share. The layout is held by reference
 * and must outlive the window.
 */
#include "framework/qt/QtDialogWindow.h"

#include "framework/qt/GuiThread.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

// CustomizeWindowHint drops Qt's default decorations, leaving the ones listed. Qt::Widget is zero,
// so without WS_MINIMIZEBOX it adds nothing.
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
    // A counter, not a flag, because calls nest: a handler that runs another event loop can cause
    // a second call here. The depth goes 1, 2, 1, and InFrameworkCall stays true until the
    // outermost returns. The window must outlive the call, as the count is lowered afterwards.
    ++m_FrameworkCalls;
    call(*m_Events);
    --m_FrameworkCalls;
}

void QtDialogWindow::Notify(int controlId, UINT code)
{
    CallFramework([&](DialogEvents& events) { events.OnControlNotify(controlId, code); });
}

void QtDialogWindow::DeviceChanged()
{
    CallFramework([](DialogEvents& events) { events.OnDeviceChange(); });
}

int QtDialogWindow::RunModalLoop()
{
    // A dialog ended before its loop began does not start one; its stored result is returned at
    // once. Clearing the flag below lets the next run start afresh.
    if (!m_ModalEnded)
    {
        QEventLoop loop;
        m_ModalLoop = &loop;
        show();
        raise();
        activateWindow();
        loop.exec(QEventLoop::DialogExec);
        // The loop is a local, so the pointer must not outlast this block.
        m_ModalLoop = nullptr;
    }
    m_ModalEnded = false;
    return m_ModalResult;
}

void QtDialogWindow::EndModalLoop(int result)
{
    // The result is stored whether or not a loop runs. exit only asks the loop to return; the
    // handler that called this still runs to its end.
    m_ModalResult = result;
    m_ModalEnded = true;
    if (m_ModalLoop != nullptr)
        m_ModalLoop->exit(result);
}

void QtDialogWindow::RequestClose()
{
    CallFramework([](DialogEvents& events) { events.OnCloseRequest(); });
}

void QtDialogWindow::keyPressEvent(QKeyEvent* event)
{
    // The keys the dialog manager handles reach the dialog when the focused control passes them.
    switch (event->key())
    {
    // Qt tells the main Enter key from the keypad's; the framework gets VK_RETURN for both.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        CallFramework([](DialogEvents& events) { events.OnDialogKey(VK_RETURN); });
        return;
    case Qt::Key_Escape:
        CallFramework([](DialogEvents& events) { events.OnDialogKey(VK_ESCAPE); });
        return;
    case Qt::Key_F1:
        CallFramework([](DialogEvents& events) { events.OnDialogKey(VK_F1); });
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void QtDialogWindow::closeEvent(QCloseEvent* event)
{
    // The framework decides; it ends the dialog through the cancel path.
    event->ignore();
    RequestClose();
}

void QtDialogWindow::paintEvent(QPaintEvent*)
{
    // Qt allows painting on a widget only inside its paint event, so TakePaintTarget works only
    // while this is set.
    m_Painting = true;
    CallFramework([](DialogEvents& events) { events.OnPaintRequest(); });
    m_Painting = false;
}

QPainter* QtDialogWindow::TakePaintTarget()
{
    if (!m_Painting)
        return nullptr;
    // Clearing the flag makes a second request get null, since a widget takes one active painter
    // at a time. The caller owns the painter and must delete it before the paint event ends.
    m_Painting = false;
    return new QPainter(this);
}

int QtDialogWindow::IndexOfControl(const QWidget* widget) const
{
    for (std::size_t i = 0; i < m_Controls.size(); ++i)
    {
        if (m_Controls[i] == widget)
            return static_cast<int>(i);
    }
    return -1;
}

void QtDialogWindow::KeepFocusWhileDisabled(QWidget& control)
{
    // The window itself holds the focus meanwhile: it passes Enter and Escape to the dialog,
    // which presses no disabled button, and Space reaches no button at all.
    if (focusWidget() != &control)
        return;
    m_DisabledFocus = &control;
    setFocus(Qt::OtherFocusReason);
}

void QtDialogWindow::ReturnFocusWhenEnabled(QWidget& control)
{
    // Must run after the control is enabled, as a disabled one cannot take the focus. If the focus
    // has left the window for another control meanwhile, it stays there and the memory is just
    // dropped.
    if (m_DisabledFocus == &control && focusWidget() == this)
        control.setFocus(Qt::OtherFocusReason);
    if (m_DisabledFocus == &control)
        m_DisabledFocus = nullptr;
}

QWidget* QtDialogWindow::FocusedControl() const
{
    QWidget* focused = focusWidget();
    // Focus on the window itself stands for the disabled control it was taken from, or for none.
    if (focused == this)
        return m_DisabledFocus.data();
    return focused;
}

namespace
{
bool CanTakeFocus(const QWidget* widget, const QWidget* window)
{
    // isVisibleTo asks whether the widget would show along with the window, so the answer holds
    // while the window is hidden.
    return widget != nullptr && widget->isEnabled() && widget->isVisibleTo(window);
}
} // namespace

void QtDialogWindow::MoveInRadioGroup(int index, bool forward)
{
    const std::vector<int> group = m_Layout.RadioGroupOf(index);
    const auto at = std::find(group.begin(), group.end(), index);
    if (at == group.end())
        return;
    const int count = static_cast<int>(group.size());
    const int position = static_cast<int>(at - group.begin());
    // In a group 3, 4, 5, going back from 3 gives (0 + 3 - 1) % 3 = 2, which is 5. Adding count -
    // step keeps the sum from going negative. The loop stops short of a full round, so the
    // starting button is not clicked again.
    for (int step = 1; step < count; ++step)
    {
        const int next =
            group[static_cast<std::size_t>((position + (forward ? step : count - step)) % count)];
        auto* radio = qobject_cast<QAbstractButton*>(ControlAt(next));
        if (CanTakeFocus(radio, this))
        {
            radio->setFocus(Qt::TabFocusReason);
            // click, unlike setChecked, emits the signal whose handler unchecks the rest of the
            // group and notifies the dialog.
            radio->click();
            return;
        }
    }
}

int QtDialogWindow::TabStopKey(int index) const
{
    const ControlTemplate& control = m_Layout.controls[static_cast<std::size_t>(index)];
    if (control.kind != ControlKind::RadioButton)
        return control.IsTabStop() ? index : -1;
    // A radio group is one stop when one of its buttons is a tab stop.
    const std::vector<int> group = m_Layout.RadioGroupOf(index);
    const bool hasTabStop = std::any_of(
        group.begin(), group.end(),
        [this](int member) { return m_Layout.controls[static_cast<std::size_t>(member)].IsTabStop(); });
    // With group 3, 4, 5 and a tab stop on 4, each of the three gives 3.
    return hasTabStop ? group.front() : -1;
}

QWidget* QtDialogWindow::TabStopTarget(int key) const
{
    QWidget* control = ControlAt(key);
    if (m_Layout.controls[static_cast<std::size_t>(key)].kind != ControlKind::RadioButton)
        return CanTakeFocus(control, this) ? control : nullptr;
    // Into a radio group at its checked button, else at its first enabled one.
    QWidget* firstEnabled = nullptr;
    for (int member : m_Layout.RadioGroupOf(key))
    {
        auto* radio = qobject_cast<QAbstractButton*>(ControlAt(member));
        // A checked button that is disabled or hidden is passed over, and the first usable one is
        // taken.
        if (!CanTakeFocus(radio, this))
            continue;
        if (radio->isChecked())
            return radio;
        if (firstEnabled == nullptr)
            firstEnabled = radio;
    }
    return firstEnabled;
}

bool QtDialogWindow::focusNextPrevChild(bool next)
{
    // Tab moves between the stops in template order, from the focused control (a disabled one
    // too) on, round the end.
    const int count = static_cast<int>(m_Controls.size());
    const int focused = IndexOfControl(FocusedControl());
    int from = focused >= 0 ? TabStopKey(focused) : -1;
    // A focused control that is no stop starts from its own place. With no focus among 10
    // controls, Tab starts from 9 and tries 0 first; Shift+Tab starts from 0 and tries 9 first.
    if (from < 0)
        from = focused >= 0 ? focused : (next ? count - 1 : 0);
    for (int step = 1; step <= count; ++step)
    {
        const int index = (from + (next ? step : count - step)) % count;
        // Radio buttons after the first of their group have another key, so a group is tried once
        // per round.
        if (TabStopKey(index) != index)
            continue;
        if (QWidget* target = TabStopTarget(index))
        {
            target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // True even when nothing could take the focus, which keeps Qt from looking for a widget
    // itself.
    return true;
}
