#pragma once
// The top-level widget of a dialog: it hands what the user does (control notifications, the
// dialog keys, the close box, paint requests) to the framework's dialog, and runs the modal loop.

#include "framework/WindowBackend.h"

#include <QEventLoop>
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
    // No events reach the framework after this.
    void Detach() { m_Events = nullptr; }
    // Whether a call into the framework is under way, during which the window must not be deleted.
    bool InFrameworkCall() const { return m_FrameworkCalls > 0; }

    int RunModalLoop();
    void EndModalLoop(int result);

    // The painter of the paint request under way; null outside of one or once taken.
    QPainter* TakePaintTarget();

    HICON& Icon(bool big) { return big ? m_BigIcon : m_SmallIcon; }

    bool IsLive() const { return m_Live; }
    void SetLive(bool live) { m_Live = live; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    template <typename Call> void CallFramework(Call call);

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
};
