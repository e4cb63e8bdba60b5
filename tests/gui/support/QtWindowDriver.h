#pragma once
// Drives the widgets of a dialog on the Qt backend as a user would, on the offscreen platform.

#include "framework/qt/QtBackend.h"

#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;

class QtWindowDriver
{
public:
    QtWindowDriver(QtBackend& backend, HWND dialog) : m_Backend(backend), m_Dialog(dialog) {}

    QWidget* Window() const;
    QWidget* Control(int id) const;
    QAbstractButton* Button(int id) const;
    QComboBox* Combo(int id) const;
    QLineEdit* Edit(int id) const;
    QLabel* Label(int id) const;

    // A click on the radio button's indicator: a click in the middle of the widget may miss it.
    void ClickRadioIndicator(int id) const;
    // The focus to the control, then the space bar, as the keyboard checks a radio button.
    void PressSpaceOn(int id) const;
    void ClickButton(int id) const;
    // The user's choice of the item with exactly this text from the open list.
    bool ChooseItem(int comboId, const QString& text) const;
    // Into an edit, or the edit of an editable combo box.
    void TypeText(int editId, const QString& text) const;
    // A key pressed while the control has the focus.
    void PressKeyOn(int id, int key) const;
    // A key pressed where the focus is now (the window itself when no control has it).
    void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;

    // Saves a picture of the window as a PNG file; false when it cannot be written.
    bool SaveScreenshot(const QString& path) const;

private:
    QtBackend& m_Backend;
    HWND m_Dialog;
};

class QMessageBox;
// The message box that is open now (a modal one above the dialogs); null when none is.
QMessageBox* OpenMessageBox();
// Runs act on the next modal window of the class that opens, inside its own modal loop, as a user
// would meet it (within 20 seconds). The window's loop holds whatever waits below it until the
// window is closed, so a test answers it here and goes on once it has returned.
void WhenModalWindowOpens(const std::function<bool(QWidget*)>& isIt, std::function<void(QWidget&)> act);
template <typename Window> void WhenModalOpens(std::function<void(Window&)> act)
{
    WhenModalWindowOpens([](QWidget* window) { return qobject_cast<Window*>(window) != nullptr; },
                         [act = std::move(act)](QWidget& window) { act(static_cast<Window&>(window)); });
}
void WhenMessageBoxOpens(std::function<void(QMessageBox&)> act);
