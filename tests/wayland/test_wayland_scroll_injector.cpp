// SPDX-License-Identifier: GPL-3.0-or-later
// The Wayland scroll injectors against a real compositor, run with Qt's
// wayland platform through scroll_injector.sh: inside headless sway
// (sway_session.sh) the wlroots virtual pointer, inside headless KWin
// (kwin_session.sh) the portal's remote desktop session. The window is full
// screen on the first output at 0,0, so window and desktop coordinates are
// the same there.
//
// A headless seat has no pointer of its own: the first injected device gives
// it one, and events sent before Qt has bound the seat's new pointer are lost.
// A resident injector plays the mouse a real desktop has, so each injector
// under test meets a seat that already has a pointer.
#include "platform/wayland/portal/PortalScrollInjector.h"
#include "platform/wayland/WaylandDesktop.h"
#include "platform/wayland/wlroots/WlrScrollInjector.h"

#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

namespace {

// Records the wheel events that reach it.
class WheelRecorder final : public QWidget {
public:
    struct Wheel {
        QPoint position;
        int angle = 0;
    };
    QList<Wheel> wheels;

protected:
    void wheelEvent(QWheelEvent* event) override {
        wheels.append({event->position().toPoint(), event->angleDelta().y()});
    }
};

std::unique_ptr<ScrollInjector> makeInjector() {
    // KDE Plasma starts the portal's session without asking; sway has the
    // virtual pointer.
    if (waylandDesktop(QProcessEnvironment::systemEnvironment()) == WaylandDesktop::kde)
        return std::make_unique<PortalScrollInjector>(QDBusConnection::sessionBus());
    return std::make_unique<WlrScrollInjector>();
}

} // namespace

class TestWaylandScrollInjector final : public QObject {
    Q_OBJECT

    WheelRecorder m_page;
    std::unique_ptr<ScrollInjector> m_mouse = makeInjector();

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        m_page.setAccessibleName(QStringLiteral("Wheel recorder"));
        m_page.showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&m_page));
        const QSize output = QGuiApplication::primaryScreen()->geometry().size();
        QTRY_COMPARE(m_page.size(), output);
        QVERIFY(m_mouse->begin());
        QTRY_VERIFY((m_mouse->scrollDown({10, 10}, 1), !m_page.wheels.isEmpty()));
        // The warm-up clicks still on their way.
        QTest::qWait(500);
    }

    void clicksArriveAsNotchesAtThePoint_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("clicks");
        QTest::newRow("three clicks") << QPoint(700, 400) << 3;
        QTest::newRow("one click elsewhere") << QPoint(1500, 900) << 1;
    }

    void clicksArriveAsNotchesAtThePoint() {
        QFETCH(QPoint, point);
        QFETCH(int, clicks);
        const std::unique_ptr<ScrollInjector> injector = makeInjector();
        QVERIFY(injector->isTrusted());
        QVERIFY(!injector->reportsUserScrolling());
        QVERIFY(injector->begin());
        m_page.wheels.clear();
        injector->scrollDown(point, clicks);
        QTRY_COMPARE(m_page.wheels.size(), clicks);
        for (const WheelRecorder::Wheel& wheel : std::as_const(m_page.wheels)) {
            QCOMPARE(wheel.position, point);
            QCOMPARE(wheel.angle, -120); // one notch down
        }
        // Once ended it posts nothing.
        injector->end();
        injector->scrollDown(point, clicks);
        QTest::qWait(300);
        QCOMPARE(m_page.wheels.size(), clicks);
    }
};

QTEST_MAIN(TestWaylandScrollInjector)
#include "test_wayland_scroll_injector.moc"
