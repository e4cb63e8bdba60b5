#pragma once
// Hands work to the GUI thread, the only thread that may touch widgets. Made on the GUI thread
// (after the QApplication), before any other thread hands it work.

#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>

// Whether the calling thread is the GUI thread (the QApplication's).
bool OnGuiThread();
// Aborts with a message when a widget is touched off the GUI thread: Qt itself does not check.
void AssertGuiThread(const char* what);

class GuiThread : public QObject
{
public:
    GuiThread();
    ~GuiThread() override;

    // Runs work now on the GUI thread; from another thread queues it and returns at once.
    // Queued work runs in the order it was handed over, unless the hand-off is closed first.
    void Post(std::function<void()> work);

    // Runs work on the GUI thread and returns true once it has run; another thread waits for it.
    // While the hand-off is closed, and when it is closed during the wait, other threads get
    // false at once and the work is dropped: no thread stays blocked on a window that is gone.
    bool Call(const std::function<void()>& work);

    // GUI thread only. Close refuses further work from other threads and releases every waiting
    // caller; Open accepts work again. A new hand-off is open.
    void Close();
    void Open();

private:
    // Whether work handed over in that generation may still run.
    bool Accepts(unsigned generation) const;

    mutable std::mutex m_Mutex;
    std::condition_variable m_Finished;
    bool m_Open = true;
    unsigned m_Generation = 0; // counts the closes, so that a waiter sees one that was reopened
};
