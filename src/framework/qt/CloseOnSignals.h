#pragma once
// SIGINT and SIGTERM end the program's dialog at once: without the question that the close box
// asks while an action runs, but otherwise as the dialog always ends (a running action is ended
// first and the settings are saved). A message box open at that moment is closed as by Escape.

#include "platform/TerminationSignals.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class CloseOnSignals
{
public:
    explicit CloseOnSignals(std::function<void()> endMainDialog);
    CloseOnSignals(const CloseOnSignals&) = delete;
    CloseOnSignals& operator=(const CloseOnSignals&) = delete;

private:
    void PostEnd();
    void EndMainDialog();

    std::function<void()> m_EndMainDialog;
    // Signals that come before the GUI thread got to the end they posted end it once.
    std::atomic<bool> m_EndPosted{false};
    // The posted ends run in this object's name: once it is gone, Qt drops those not run yet.
    std::unique_ptr<QObject> m_Receiver = std::make_unique<QObject>();
    // Last: it ends first, and its thread posts nothing afterwards.
    TerminationSignals m_Signals;
};
