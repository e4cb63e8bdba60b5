#pragma once
// The widgets of a dialog's controls, built from its layout: geometry from dialog units, the
// mnemonics of labels, the default button, the tab order and the auto radio buttons.

#include "framework/DialogTemplate.h"
#include "framework/qt/DialogUnits.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

class QtDialogWindow;

// An auto radio button as the dialog manager has it: a click checks it (a checked one stays
// checked) and unchecks the others of its group; the program's check touches no other button.
// The arrow keys move the focus and the check through its group.
class AutoRadioButton : public QRadioButton
{
public:
    AutoRadioButton(const QString& text, QtDialogWindow& dialog, int index);

protected:
    void nextCheckState() override { setChecked(true); }
    void keyPressEvent(QKeyEvent* event) override;

private:
    QtDialogWindow& m_Dialog;
    int m_Index;
};

// A combo box as the dialog manager has it: it tells the dialog before its list opens, so that the
// dialog may fill the list afresh (CBN_DROPDOWN).
class DialogComboBox : public QComboBox
{
public:
    DialogComboBox(QtDialogWindow& dialog, int id);

    void showPopup() override;

private:
    QtDialogWindow& m_Dialog;
    int m_Id;
};

// The edit of an editable combo box. While the user does not edit it, a text longer than the box
// is shortened in the middle, so that both ends of a device path show (/dev/…/38); the tool tip
// shows it whole.
class MiddleElidingLineEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Builds every control of the dialog's layout into the dialog, in template order, and wires
// the user's actions to the dialog's notifications.
void BuildControls(QtDialogWindow& dialog, DialogBaseUnits base);

// A drop-down list opens as wide as its longest item, however narrow the closed box: call after
// the items changed.
void FitListToItems(QComboBox& combo);
// The closed box may cut the selected item's text: its tool tip shows it whole. Call after the
// selection changed.
void ShowSelectionAsToolTip(QComboBox& combo);
