// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/FakeSystemLog.h"
#include "platform/x11/X11HotKeys.h"
#include "shortcuts/HotKeyCenter.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <cstdio>

// Presses reach the program the way a user's would: through the X server,
// sent by xdotool over XTEST. The rival client is this same binary started
// again with --hold, holding a grab on its own X connection.

namespace {
constexpr quint32 cmdShift = CarbonModifier::command | CarbonModifier::shift;
constexpr quint32 key2 = 19, key3 = 20, key4 = 21;

int holdGrab(quint32 keyCode) {
    X11HotKeys hotKeys;
    const int status = hotKeys.registerHotKey(1, keyCode, cmdShift);
    std::printf("held %d\n", status);
    std::fflush(stdout);
    return QGuiApplication::exec();
}

void xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    QVERIFY2(process.waitForFinished(10000), "xdotool did not finish");
    QCOMPARE(process.exitCode(), 0);
}
} // namespace

class TestX11HotKeys : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<X11HotKeys> hotKeys;
    std::unique_ptr<FakeSystemLog> log;
    std::unique_ptr<HotKeyCenter> center;
    QList<quint32> dispatched;

    std::function<void()> recorder(quint32 id) {
        return [this, id] { dispatched << id; };
    }

private Q_SLOTS:
    void init() {
        hotKeys = std::make_unique<X11HotKeys>();
        log = std::make_unique<FakeSystemLog>();
        center = std::make_unique<HotKeyCenter>(*hotKeys, *log);
        dispatched.clear();
    }
    void cleanup() {
        center.reset();
        log.reset();
        hotKeys.reset();
    }

    void aCombinationHeldByAnotherClientIsRefused() {
        QProcess rival;
        rival.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--hold"), QString::number(key3)});
        QVERIFY(rival.waitForReadyRead(10000));
        QCOMPARE(rival.readLine().trimmed(), QByteArray("held 0"));

        QVERIFY(!center->registerHotKey(3, {key3, cmdShift}, recorder(3)));
        QCOMPARE(log->lines, QStringList{QStringLiteral(
                                 "Tavik: failed to register hotkey Ctrl+Shift+3, status 10")});
        QCOMPARE(hotKeys->registerHotKey(3, key3, cmdShift), 10);

        // Nothing of the refused attempt stays behind: once the rival has gone
        // the combination can be taken and works.
        rival.kill();
        rival.waitForFinished();
        QTRY_COMPARE(hotKeys->registerHotKey(9, key3, cmdShift), HotKeys::accepted);
        hotKeys->unregisterHotKey(9);
        QVERIFY(center->registerHotKey(3, {key3, cmdShift}, recorder(3)));
        xdotool({"key", "ctrl+shift+3"});
        QTRY_COMPARE(dispatched, QList<quint32>{3});
    }

    // X itself lets one client grab a combination twice; two ids must not
    // share it, or taking either down would silently end the other's key.
    void aCombinationHeldUnderAnotherIdIsRefused() {
        QVERIFY(center->registerHotKey(1, {key2, cmdShift}, recorder(1)));
        QVERIFY(!center->registerHotKey(2, {key2, cmdShift}, recorder(2)));
        QCOMPARE(log->lines, QStringList{QStringLiteral(
                                 "Tavik: failed to register hotkey Ctrl+Shift+2, status -2")});
        QCOMPARE(hotKeys->registerHotKey(2, key2, cmdShift), HotKeys::heldByThisProgram);

        center->unregisterHotKey(2);
        xdotool({"key", "ctrl+shift+2"});
        QTRY_COMPARE(dispatched, QList<quint32>{1});

        // Once the holder lets go the other id may take it, and an id taking
        // its own combination again is no conflict.
        center->unregisterHotKey(1);
        QVERIFY(center->registerHotKey(2, {key2, cmdShift}, recorder(2)));
        QCOMPARE(hotKeys->registerHotKey(2, key2, cmdShift), HotKeys::accepted);
        xdotool({"key", "ctrl+shift+2"});
        QTRY_COMPARE(dispatched, (QList<quint32>{1, 2}));
    }

    void aSyntheticPressIsDeliveredOnceAsItsId_data() {
        QTest::addColumn<QString>("lockKey");
        QTest::newRow("no lock") << QString();
        QTest::newRow("Caps Lock on") << QStringLiteral("Caps_Lock");
        QTest::newRow("NumLock on") << QStringLiteral("Num_Lock");
    }
    void aSyntheticPressIsDeliveredOnceAsItsId() {
        QFETCH(QString, lockKey);
        QVERIFY(center->registerHotKey(1, {key2, cmdShift}, recorder(1)));
        QVERIFY(center->registerHotKey(2, {key4, cmdShift}, recorder(2)));
        if (!lockKey.isEmpty())
            xdotool({"key", lockKey});
        xdotool({"key", "ctrl+shift+2"});
        xdotool({"key", "ctrl+shift+4"});
        if (!lockKey.isEmpty())
            xdotool({"key", lockKey});
        // The press of 4 arriving second proves that the release of 2 was
        // not taken for another press.
        QTRY_COMPARE(dispatched, (QList<quint32>{1, 2}));
    }

    void otherCombinationsOfTheSameKeyAreNotTaken() {
        QVERIFY(center->registerHotKey(1, {key2, cmdShift}, recorder(1)));
        QVERIFY(center->registerHotKey(2, {key4, cmdShift}, recorder(2)));
        xdotool({"key", "ctrl+2"});
        xdotool({"key", "ctrl+alt+shift+2"});
        xdotool({"key", "ctrl+shift+4"});
        QTRY_COMPARE(dispatched, QList<quint32>{2});
    }

    void anUnregisteredCombinationIsNoLongerDelivered() {
        QVERIFY(center->registerHotKey(1, {key2, cmdShift}, recorder(1)));
        QVERIFY(center->registerHotKey(2, {key4, cmdShift}, recorder(2)));
        center->unregisterHotKey(1);
        xdotool({"key", "ctrl+shift+2"});
        xdotool({"key", "ctrl+shift+4"});
        QTRY_COMPARE(dispatched, QList<quint32>{2});
    }

    void functionKeysAndSuperWork() {
        QVERIFY(center->registerHotKey(1, {96, 0}, recorder(1)));
        QVERIFY(center->registerHotKey(2, {0, CarbonModifier::control | CarbonModifier::option},
                                       recorder(2)));
        xdotool({"key", "F5"});
        xdotool({"key", "super+alt+a"});
        QTRY_COMPARE(dispatched, (QList<quint32>{1, 2}));
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--hold") == 0)
        return holdGrab(QByteArray(argv[2]).toUInt());
    TestX11HotKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_x11_hot_keys.moc"
