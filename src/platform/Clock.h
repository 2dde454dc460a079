// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>

#include <chrono>

// Time as the program sees it. Every wait and every "now" goes through this so
// that tests of delays, toasts and relaunch guards run without sleeping.
class Clock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Clock() override = default;

    virtual QDateTime now() const = 0;
    // Resumes the awaiting task on the main thread after `duration`.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) = 0;
    // Calls `fn` once after `duration`; the call is dropped when `context` is gone.
    virtual void callLater(std::chrono::milliseconds duration, QObject* context,
                           std::function<void()> fn) = 0;
};

// The wall clock and Qt's timers.
class SystemClock final : public Clock {
    Q_OBJECT
public:
    using Clock::Clock;
    QDateTime now() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;
    void callLater(std::chrono::milliseconds duration, QObject* context,
                   std::function<void()> fn) override;

    static SystemClock& shared();
};
