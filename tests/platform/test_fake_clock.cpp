// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/FakeClock.h"

#include <QTest>

using namespace std::chrono_literals;

// Checks that work waiting on the fake clock runs inside the advance call itself, with no event
// loop, once its full time has passed and not a millisecond sooner.
class TestFakeClock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sleepResumesOnlyWhenTimeHasCome() {
        FakeClock clock;
        bool resumed = false;
        // Kept in a named variable because the suspended coroutine reads its captures through this
        // lambda object.
        auto task = [&]() -> QCoro::Task<> {
            co_await clock.sleep(250ms);
            resumed = true;
        };
        task();
        clock.advance(249ms);
        QVERIFY(!resumed);
        clock.advance(1ms);
        QVERIFY(resumed);
    }

    void scheduledCallsRunInTimeOrderAndSkipDeadContexts() {
        FakeClock clock;
        QStringList order;
        auto gone = std::make_unique<QObject>();
        clock.callLater(20ms, nullptr, [&] { order << "b"; });
        clock.callLater(10ms, nullptr, [&] { order << "a"; });
        // Due first, at 5ms, but its context dies before the clock moves, so it neither runs nor
        // stays pending.
        clock.callLater(5ms, gone.get(), [&] { order << "dropped"; });
        gone.reset();
        clock.advance(30ms);
        QCOMPARE(order, (QStringList{"a", "b"}));
        QCOMPARE(clock.pendingCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFakeClock)
#include "test_fake_clock.moc"
