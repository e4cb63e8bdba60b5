#pragma once
// The top-level widget of a dialog: it hands what the user does (control notifications, the
// dialog keys, the close box, paint requests) to the framework's dialog, and runs the modal loop.

#include "framework/WindowBackend.h"

#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <vector>

class QPainter;

class QtDialogWindow : public QWidget
{
public:
    QtDialogWindow(const DialogTemplate& layout, DialogEvents& events);
    ~QtDialogWindow() override;

    const DialogTemplate& Layout() const { return m_Layout; }
    // The controls in template order (a control the code never addresses, too).
    std::vector<QWidget*>& Controls() { return m_Controls; }
    QWidget* ControlAt(int index) const;

    // A control notification, unless the dialog was detached.
    void Notify(int controlId, UINT code);
    // A device arrived or went, unless the dialog was detached.
    void DeviceChanged();
    // No events reach the framework after this.
    void Detach() { m_Events = nullptr; }
    // Whether a call into the framework is under way, during which the window must not be deleted.
    bool InFrameworkCall() const { return m_FrameworkCalls > 0; }

    int RunModalLoop();
    void EndModalLoop(int result);
    // As the close box: the framework decides whether the dialog ends.
    void RequestClose();

    // The painter of the paint request under way; null outside of one or once taken.
    QPainter* TakePaintTarget();

    HICON& Icon(bool big) { return big ? m_BigIcon : m_SmallIcon; }

    bool IsLive() const { return m_Live; }
    void SetLive(bool live) { m_Live = live; }

    // The dialog manager leaves the focus on a control that is disabled, where it takes no key;
    // Qt would move it on to the next control (the Exit button after Start). Called around the
    // control's change of state.
    void KeepFocusWhileDisabled(QWidget& control);
    void ReturnFocusWhenEnabled(QWidget& control);
    // The control that has the focus as the dialog manager sees it: a disabled one included.
    QWidget* FocusedControl() const;

    // An arrow key on the radio button at that template index: the next (or previous) enabled
    // button of its group takes the focus and is checked, round the group's end.
    void MoveInRadioGroup(int index, bool forward);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    template <typename Call> void CallFramework(Call call);
    int IndexOfControl(const QWidget* widget) const;
    // Where Tab stops in template order: a tab stop, or a radio group that holds one, as the
    // index of its first control; -1 when the control at index is no stop.
    int TabStopKey(int index) const;
    // The control that takes the focus at a stop; null when none of it can.
    QWidget* TabStopTarget(int key) const;

    const DialogTemplate& m_Layout;
    DialogEvents* m_Events;
    std::vector<QWidget*> m_Controls;
    int m_FrameworkCalls = 0;
    QEventLoop* m_ModalLoop = nullptr;
    bool m_ModalEnded = false;
    int m_ModalResult = 0;
    bool m_Painting = false;
    HICON m_BigIcon = nullptr;
    HICON m_SmallIcon = nullptr;
    bool m_Live = false;
    QPointer<QWidget> m_DisabledFocus;
};
