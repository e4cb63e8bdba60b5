/*
 * Turns control ids into Qt widgets and sends them mouse and key events. Lookups go through
 * Control(), which asks the backend for the widget of a native handle; the typed getters cast it
 * and give null for another widget class. For modal windows, a timer is started before the click
 * that opens one; it ticks inside that window's own event loop and passes the window to the
 * caller's action.
 */
#include "support/QtWindowDriver.h"

#include "framework/WindowFunctions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <chrono>

QWidget* QtWindowDriver::Window() const
{
    return m_Backend.WidgetOf(m_Dialog);
}

QWidget* QtWindowDriver::Control(int id) const
{
    return m_Backend.WidgetOf(::GetDlgItem(m_Dialog, id));
}

QAbstractButton* QtWindowDriver::Button(int id) const
{
    return qobject_cast<QAbstractButton*>(Control(id));
}

QComboBox* QtWindowDriver::Combo(int id) const
{
    return qobject_cast<QComboBox*>(Control(id));
}

QLineEdit* QtWindowDriver::Edit(int id) const
{
    return qobject_cast<QLineEdit*>(Control(id));
}

QLabel* QtWindowDriver::Label(int id) const
{
    return qobject_cast<QLabel*>(Control(id));
}

void QtWindowDriver::ClickRadioIndicator(int id) const
{
    auto* radio = qobject_cast<QRadioButton*>(Control(id));
    if (radio == nullptr)
        return;
    // The indicator's rectangle depends on the style and on the widget's size and state, so these
    // are copied into the option first.
    QStyleOptionButton option;
    option.initFrom(radio);
    const QRect indicator = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
    QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

void QtWindowDriver::PressSpaceOn(int id) const
{
    PressKeyOn(id, Qt::Key_Space);
}

void QtWindowDriver::ClickButton(int id) const
{
    if (QAbstractButton* button = Button(id))
        QTest::mouseClick(button, Qt::LeftButton);
}

bool QtWindowDriver::ChooseItem(int comboId, const QString& text) const
{
    QComboBox* combo = Combo(comboId);
    const int index = combo != nullptr ? combo->findText(text, Qt::MatchExactly) : -1;
    // A missing combo box leaves the index at -1, so the first test also guards the use of combo
    // behind it.
    if (index < 0 || !combo->isEnabled())
        return false;
    // What the open list does when the user clicks an item.
    combo->setCurrentIndex(index);
    return true;
}

void QtWindowDriver::TypeText(int editId, const QString& text) const
{
    QLineEdit* edit = Edit(editId);
    // A combo box that is not editable has no line edit, and then nothing is typed.
    if (QComboBox* combo = Combo(editId); edit == nullptr && combo != nullptr)
        edit = combo->lineEdit();
    if (edit != nullptr)
    {
        edit->setFocus();
        // The first key replaces the selected text. An empty text sends no key and so leaves the
        // old content.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
}

void QtWindowDriver::PressKeyOn(int id, int key) const
{
    if (QWidget* control = Control(id))
    {
        control->setFocus();
        QTest::keyClick(control, static_cast<Qt::Key>(key));
    }
}

void QtWindowDriver::PressKey(int key, Qt::KeyboardModifiers modifiers) const
{
    QWidget* window = Window();
    if (window == nullptr)
        return;
    QWidget* focused = window->focusWidget();
    QTest::keyClick(focused != nullptr ? focused : window, static_cast<Qt::Key>(key), modifiers);
}

bool QtWindowDriver::SaveScreenshot(const QString& path) const
{
    QWidget* window = Window();
    return window != nullptr && window->grab().save(path, "PNG");
}

QMessageBox* OpenMessageBox()
{
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

void WhenModalWindowOpens(const std::function<bool(QWidget*)>& isIt, std::function<void(QWidget&)> act)
{
    // The timer has no owner and deletes itself after the window came or the time ran out. It
    // keeps its own copies of both functions, since the caller has returned by then.
    auto* watch = new QTimer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    QObject::connect(watch, &QTimer::timeout, watch,
                     [watch, deadline, isIt, act = std::move(act)]
                     {
                         QWidget* window = QApplication::activeModalWidget();
                         const bool open = window != nullptr && isIt(window);
                         if (!open && std::chrono::steady_clock::now() < deadline)
                             return;
                         // Stopped before act runs: act may run an event loop of its own, where
                         // another tick would call it again.
                         watch->stop();
                         watch->deleteLater();
                         if (open)
                             act(*window);
                     });
    watch->start(5);
}

void WhenMessageBoxOpens(std::function<void(QMessageBox&)> act)
{
    WhenModalOpens<QMessageBox>(std::move(act));
}
