// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Clock.h"

#include <QPointer>
#include <vector>

// A clock that only moves when a test calls advance(). Sleeping tasks and
// scheduled calls whose time has come run inside advance(), in time order.
class FakeClock final : public Clock {
    Q_OBJECT
public:
    explicit FakeClock(QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000),
                       QObject* parent = nullptr);

    QDateTime now() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;
    void callLater(std::chrono::milliseconds duration, QObject* context,
                   std::function<void()> fn) override;

    void advance(std::chrono::milliseconds duration);
    int pendingCount() const { return int(m_pending.size()); }

private:
    struct Pending {
        QDateTime due;
        quint64 order;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> fn;
    };
    QDateTime m_now;
    quint64 m_nextOrder = 0;
    std::vector<Pending> m_pending;
};
