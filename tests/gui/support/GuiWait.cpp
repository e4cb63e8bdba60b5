/*
 * Checks a condition every 5 ms inside a local event loop, so that events are handled while the
 * caller waits.
 */
#include "support/GuiWait.h"

#include <QEventLoop>
#include <QTimer>

bool ProcessEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    if (done())
        return true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    QEventLoop loop;
    QTimer check;
    check.setInterval(5);
    QObject::connect(&check, &QTimer::timeout, &loop,
                     [&]
                     {
                         if (done() || std::chrono::steady_clock::now() >= deadline)
                             loop.quit();
                     });
    check.start();
    loop.exec();
    // Asks again after the loop, so a condition that came true at the deadline still counts.
    return done();
}
