#pragma once
// SIGINT and SIGTERM end the program's dialog at once: without the question that the close box
// asks while an action runs, but otherwise as the dialog always ends (a running action is ended
// first and the settings are saved). A message box open at that moment is closed as by Escape.

#include <QSocketNotifier>

#include <functional>
#include <memory>

// Made on the GUI thread, one at a time; while it lives, each of the two signals calls
// endMainDialog on the GUI thread.
class CloseOnSignals
{
public:
    explicit CloseOnSignals(std::function<void()> endMainDialog);
    ~CloseOnSignals();
    CloseOnSignals(const CloseOnSignals&) = delete;
    CloseOnSignals& operator=(const CloseOnSignals&) = delete;

private:
    void EndMainDialog();

    std::function<void()> m_EndMainDialog;
    std::unique_ptr<QSocketNotifier> m_Notifier;
};
