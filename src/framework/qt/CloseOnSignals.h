#pragma once
// SIGINT and SIGTERM close the program's window as its close box does, so that the dialog ends
// as it always ends: a running action is ended first and the settings are saved.

#include "framework/qt/QtBackend.h"
#include "platform/TerminationSignals.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

// Made on the GUI thread, one at a time; while it lives, each of the two signals closes the
// window that mainWindow names at that moment (nothing while it names none). It must not
// outlive the backend.
class CloseOnSignals
{
public:
    CloseOnSignals(QtBackend& backend, std::function<HWND()> mainWindow);
    CloseOnSignals(const CloseOnSignals&) = delete;
    CloseOnSignals& operator=(const CloseOnSignals&) = delete;

private:
    void PostClose();
    void CloseMainWindow();

    QtBackend& m_Backend;
    std::function<HWND()> m_MainWindow;
    // Signals that come before the GUI thread got to the close they posted close once.
    std::atomic<bool> m_ClosePosted{false};
    // The posted closes run in this object's name: once it is gone, Qt drops those not run yet.
    std::unique_ptr<QObject> m_Receiver = std::make_unique<QObject>();
    // Last: it ends first, and its thread posts nothing afterwards.
    TerminationSignals m_Signals;
};
