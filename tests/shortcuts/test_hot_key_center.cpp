// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/FakeHotKeys.h"
#include "platform/fake/FakeSystemLog.h"
#include "shortcuts/HotKeyCenter.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Ctrl+Shift as a modifier mask, 256 + 512 = 768. That is the last number before the arrow in the
// call strings of the fake.
constexpr quint32 cmdShift = CarbonModifier::command | CarbonModifier::shift;
constexpr quint32 refusedByX11 = 10; // BadAccess
} // namespace

// Every handler only appends a tag to the dispatched list, so a test can tell which handler ran,
// and in what order, without any real capture.
class TestHotKeyCenter : public QObject {
    Q_OBJECT
private:
    FakeHotKeys* hotKeys = nullptr;
    FakeSystemLog* log = nullptr;
    HotKeyCenter* center = nullptr;
    QList<quint32> dispatched;

    // The tag is separate from the hot key id, so two handlers given to the same id can be told
    // apart.
    std::function<void()> recorder(quint32 tag) {
        return [this, tag] { dispatched << tag; };
    }

private Q_SLOTS:
    // QTest runs all test functions on the same object, so the fakes, the center and the list of
    // tags have to be made fresh before each one.
    void init() {
        hotKeys = new FakeHotKeys;
        log = new FakeSystemLog;
        center = new HotKeyCenter(*hotKeys, *log);
        dispatched.clear();
    }
    void cleanup() {
        // The center was built on the two fakes, so it goes first.
        delete center;
        delete log;
        delete hotKeys;
    }

    void registeringAnIdAgainReplacesItsCombination() {
        QVERIFY(center->registerHotKey(1, {19, cmdShift}, recorder(1)));
        QVERIFY(center->registerHotKey(1, {20, cmdShift}, recorder(11)));
        QCOMPARE(hotKeys->held.size(), 1);
        QCOMPARE(hotKeys->held.value(1), (FakeHotKeys::Combination{20, cmdShift}));
        // The old combination is released before the new one is requested, so one id never holds
        // two at once.
        QCOMPARE(hotKeys->calls,
                 (QStringList{"register 1 19 768 -> 0", "unregister 1", "register 1 20 768 -> 0"}));
        QVERIFY(!hotKeys->press(19, cmdShift));
        QVERIFY(hotKeys->press(20, cmdShift));
        // The press reaches the handler later, through the event loop, so the check has to wait
        // for it.
        QTRY_COMPARE(dispatched, (QList<quint32>{11}));
    }

    void aRefusalDropsTheOldCombinationKeepsTheHandlerAndLogsOnce() {
        QVERIFY(center->registerHotKey(2, {18, cmdShift}, recorder(2)));
        hotKeys->refuse(21, cmdShift, refusedByX11);
        // The new handler is taken even though the registration fails: the direct dispatch below
        // gives 22, not 2.
        QVERIFY(!center->registerHotKey(2, {21, cmdShift}, recorder(22)));
        QVERIFY(!center->isRegistered(2));
        QVERIFY(!hotKeys->held.contains(2));
        QCOMPARE(log->lines, QStringList{QStringLiteral(
                                 "Tavik: failed to register hotkey Ctrl+Shift+4, status 10")});
        center->dispatch(2);
        QCOMPARE(dispatched, (QList<quint32>{22}));
    }

    void negativeStatusesAreLoggedSigned() {
        // Key code 0 is the A key, not a missing key. Read as unsigned, the status would show up
        // as 4294957418.
        hotKeys->refuse(0, CarbonModifier::command, -9878);
        QVERIFY(!center->registerHotKey(3, {0, CarbonModifier::command}, recorder(3)));
        QCOMPARE(log->lines.value(0),
                 QStringLiteral("Tavik: failed to register hotkey Ctrl+A, status -9878"));
    }

    void unregisteringAnUnknownIdDoesNothing() {
        center->unregisterHotKey(7);
        QVERIFY(hotKeys->calls.isEmpty());
    }

    void unregisterKeepsTheHandler() {
        QVERIFY(center->registerHotKey(1, {19, cmdShift}, recorder(1)));
        center->unregisterHotKey(1);
        QVERIFY(hotKeys->held.isEmpty());
        QVERIFY(!hotKeys->press(19, cmdShift));
        // Dispatching by id does not go through the platform, so it still reaches the handler
        // after the combination is gone.
        center->dispatch(1);
        QCOMPARE(dispatched, (QList<quint32>{1}));
    }

    void pressesAreDispatchedLaterOneByOneInOrder() {
        QVERIFY(center->registerHotKey(1, {19, cmdShift}, recorder(1)));
        QVERIFY(center->registerHotKey(2, {18, cmdShift}, recorder(2)));
        hotKeys->press(19, cmdShift);
        hotKeys->press(18, cmdShift);
        hotKeys->press(19, cmdShift);
        // Never inside the platform's press handling.
        QVERIFY(dispatched.isEmpty());
        QTRY_COMPARE(dispatched, (QList<quint32>{1, 2, 1}));
    }

    void aPressWithoutHandlerIsConsumedQuietly() {
        Q_EMIT hotKeys->pressed(42);
        // Runs a delivery that may be waiting; without it the empty list would prove nothing.
        QCoreApplication::processEvents();
        QVERIFY(dispatched.isEmpty());
    }

    void aHandlerMayRegisterItsOwnIdAgain() {
        // The handler replaces itself while it is running. The first dispatch records 1 and
        // installs the recorder, which the second dispatch runs and which adds 2.
        QVERIFY(center->registerHotKey(1, {19, cmdShift}, [this] {
            dispatched << 1;
            center->registerHotKey(1, {20, cmdShift}, recorder(2));
        }));
        center->dispatch(1);
        center->dispatch(1);
        QCOMPARE(dispatched, (QList<quint32>{1, 2}));
    }
};

QTEST_GUILESS_MAIN(TestHotKeyCenter)
#include "test_hot_key_center.moc"
