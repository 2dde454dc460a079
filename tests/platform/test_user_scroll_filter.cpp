// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/UserScrollFilter.h"

#include <QTest>

// A session as Xorg builds it: the core master pair with its XTEST slaves
// and a mouse with smooth-scroll axes, and the program's own master pair
// with the XTEST slaves the server adds to it.
namespace {
// The underlying type is int because setDevices and the two queries below take plain ids. The
// numbers only have to differ from each other and from 0 and 40, which rows below use for "no
// source" and "unknown device".
enum : int {
    corePointer = 2,
    coreKeyboard = 3,
    coreXTestPointer = 4,
    coreXTestKeyboard = 5,
    mouse = 6,
    ownPointer = 10,
    ownKeyboard = 11,
    ownXTestPointer = 12,
    ownXTestKeyboard = 13,
};

// Builds a fresh filter on each call, so no row sees state left by another. An entry holds an id,
// the id it is paired with or attached to, and the numbers of its scroll axes: the masters 10 and
// 11 name each other, while slave 12 names its master 10.
UserScrollFilter session() {
    UserScrollFilter filter;
    filter.setDevices({{corePointer, coreKeyboard, {2, 3}},
                       {coreKeyboard, corePointer, {}},
                       {coreXTestPointer, corePointer, {}},
                       {coreXTestKeyboard, coreKeyboard, {}},
                       {mouse, corePointer, {2, 3}},
                       {ownPointer, ownKeyboard, {2}},
                       {ownKeyboard, ownPointer, {}},
                       // Were the server to give XTEST devices scroll axes.
                       {ownXTestPointer, ownPointer, {2}},
                       {ownXTestKeyboard, ownKeyboard, {}}},
                      ownPointer);
    return filter;
}
} // namespace

class TestUserScrollFilter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wheelPresses_data() {
        QTest::addColumn<int>("deviceId");
        QTest::addColumn<int>("sourceId");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("user");
        // The int() casts are needed: QTest checks the streamed type against the column's type,
        // and an enumerator is not an int there.
        QTest::newRow("xdotool through the core XTEST slave")
            << int(coreXTestPointer) << int(coreXTestPointer) << 5 << true;
        QTest::newRow("the mouse, reported for its master")
            << int(corePointer) << int(mouse) << 4 << true;
        QTest::newRow("sideways") << int(mouse) << int(mouse) << 7 << true;
        // The mouse is a user's device, so only the button number can make this false.
        QTest::newRow("not a wheel button") << int(mouse) << int(mouse) << 1 << false;
        QTest::newRow("own XTEST slave")
            << int(ownXTestPointer) << int(ownXTestPointer) << 5 << false;
        QTest::newRow("own master") << int(ownPointer) << int(ownXTestPointer) << 5 << false;
        // With source 0 the device id alone has to identify the program's own master.
        QTest::newRow("own master without a source") << int(ownPointer) << 0 << 5 << false;
    }
    void wheelPresses() {
        QFETCH(int, deviceId);
        QFETCH(int, sourceId);
        QFETCH(int, button);
        QFETCH(bool, user);
        QCOMPARE(session().isUserWheelPress(deviceId, sourceId, button), user);
    }

    void smoothScrolling_data() {
        QTest::addColumn<int>("deviceId");
        QTest::addColumn<int>("sourceId");
        QTest::addColumn<QList<int>>("changed");
        QTest::addColumn<bool>("user");
        // One changed axis is enough: 3 is among the mouse's {2, 3}, although 0 is not.
        QTest::newRow("the mouse's scroll axis")
            << int(mouse) << int(mouse) << QList<int>{0, 3} << true;
        QTest::newRow("only moving") << int(mouse) << int(mouse) << QList<int>{0, 1} << false;
        QTest::newRow("the source's axes count")
            << int(corePointer) << int(mouse) << QList<int>{2} << true;
        // Axis 2 is listed for this slave, so the false comes from its master being the program's
        // own.
        QTest::newRow("own device")
            << int(ownXTestPointer) << int(ownXTestPointer) << QList<int>{2} << false;
        QTest::newRow("unknown device") << 40 << 40 << QList<int>{2} << false;
    }
    void smoothScrolling() {
        QFETCH(int, deviceId);
        QFETCH(int, sourceId);
        QFETCH(QList<int>, changed);
        QFETCH(bool, user);
        QCOMPARE(session().isUserScrollMotion(deviceId, sourceId, changed), user);
    }

    void withoutAnOwnMasterEveryScrollIsTheUsers() {
        UserScrollFilter filter;
        // The last argument 0 names no own master. The press that is refused in wheelPresses,
        // button 5 from device 12, is therefore accepted here.
        filter.setDevices({{ownPointer, ownKeyboard, {}}, {ownXTestPointer, ownPointer, {}}}, 0);
        QVERIFY(filter.isUserWheelPress(ownXTestPointer, ownXTestPointer, 5));
    }
};

QTEST_GUILESS_MAIN(TestUserScrollFilter)
#include "test_user_scroll_filter.moc"
