// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Clock.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

// Wall-clock time and waits on Qt's timers, which fire only while the calling thread runs an event
// loop.
QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds duration) {
    // Lives in the coroutine's frame, so it outlasts the suspension and goes when the wait ends.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

void SystemClock::callLater(std::chrono::milliseconds duration, QObject* context,
                            std::function<void()> fn) {
    QTimer::singleShot(duration, context, std::move(fn));
}

SystemClock& SystemClock::shared() {
    static SystemClock clock;
    return clock;
}
