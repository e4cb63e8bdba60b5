/*
 * Closures from other threads reach the GUI thread through Qt's queued invocation. Post and Call
 * note the current generation under the mutex, and the queued closure asks Accepts before running
 * the work, so a Close drops what was queued before it even when Open follows at once.
 */
#include "framework/qt/GuiThread.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>

bool OnGuiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

void AssertGuiThread(const char* what)
{
    if (!OnGuiThread())
    {
        std::fprintf(stderr, "%s: widgets may only be touched on the GUI thread\n", what);
        std::abort();
    }
}

GuiThread::GuiThread()
{
    AssertGuiThread("GuiThread");
}

GuiThread::~GuiThread()
{
    Close();
}

void GuiThread::Post(std::function<void()> work)
{
    if (OnGuiThread())
    {
        work();
        return;
    }
    // The lock spans the check and the queuing, so that a Close cannot fall between them.
    std::lock_guard lock(m_Mutex);
    if (!m_Open)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_Generation, work = std::move(work)]
        {
            if (Accepts(generation))
                work();
        },
        Qt::QueuedConnection);
}

bool GuiThread::Call(const std::function<void()>& work)
{
    if (OnGuiThread())
    {
        work();
        return true;
    }
    std::unique_lock lock(m_Mutex);
    if (!m_Open)
        return false;
    // The caller's frame outlives the work: the work runs only while the caller still waits,
    // because a close, which releases the caller, also keeps the work from running.
    const unsigned generation = m_Generation;
    // Shared, because a closure dropped by a Close may leave the queue after this frame has gone.
    auto done = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        this,
        [this, generation, done, &work]
        {
            if (!Accepts(generation))
                return;
            work();
            std::lock_guard finished(m_Mutex);
            *done = true;
            m_Finished.notify_all();
        },
        Qt::QueuedConnection);
    // Handed over in generation 3, then closed and reopened: the waiter sees 4 and returns false,
    // although m_Open is true again.
    m_Finished.wait(lock, [&] { return *done || generation != m_Generation; });
    return *done;
}

void GuiThread::Close()
{
    // Close and the queued closures share one thread, so no Close from elsewhere falls between
    // Accepts and the work.
    AssertGuiThread("GuiThread::Close");
    std::lock_guard lock(m_Mutex);
    if (!m_Open)
        return;
    m_Open = false;
    ++m_Generation;
    m_Finished.notify_all();
}

void GuiThread::Open()
{
    AssertGuiThread("GuiThread::Open");
    std::lock_guard lock(m_Mutex);
    m_Open = true;
}

bool GuiThread::Accepts(unsigned generation) const
{
    std::lock_guard lock(m_Mutex);
    return m_Open && generation == m_Generation;
}
