#pragma once
// SIGINT and SIGTERM close the program's window as its close box does, so that the dialog ends
// as it always ends: a running action is ended first and the settings are saved.

#include "framework/qt/QtBackend.h"

#include <QSocketNotifier>

#include <functional>
#include <memory>

// Made on the GUI thread, one at a time; while it lives, each of the two signals closes the
// window that mainWindow names at that moment (nothing while it names none). It must not
// outlive the backend.
class CloseOnSignals
{
public:
    CloseOnSignals(QtBackend& backend, std::function<HWND()> mainWindow);
    ~CloseOnSignals();
    CloseOnSignals(const CloseOnSignals&) = delete;
    CloseOnSignals& operator=(const CloseOnSignals&) = delete;

private:
    void CloseMainWindow();

    QtBackend& m_Backend;
    std::function<HWND()> m_MainWindow;
    std::unique_ptr<QSocketNotifier> m_Notifier;
};
