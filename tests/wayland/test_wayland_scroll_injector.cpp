// The Wayland scroll injector against a real compositor: run inside headless
// sway (scroll_injector.sh through sway_session.sh) with Qt's wayland
// platform. sway places the one window over the whole first output at 0,0,
// so window and desktop coordinates are the same there.
//
// The headless seat has no pointer of its own: the first virtual pointer gives
// it one, and events sent before Qt has bound the seat's new pointer are lost.
// A resident injector plays the mouse a real desktop has, so each injector
// under test meets a seat that already has a pointer.
#include "platform/wayland/WaylandScrollInjector.h"

#include <QGuiApplication>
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

} // namespace

class TestWaylandScrollInjector final : public QObject {
    Q_OBJECT

    WheelRecorder m_page;
    WaylandScrollInjector m_mouse;

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        m_page.setAccessibleName(QStringLiteral("Wheel recorder"));
        m_page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_page));
        // sway tiles it to the output's size.
        const QSize output = QGuiApplication::primaryScreen()->geometry().size();
        QTRY_COMPARE(m_page.size(), output);
        QVERIFY(m_mouse.begin());
        QTRY_VERIFY((m_mouse.scrollDown({10, 10}, 1), !m_page.wheels.isEmpty()));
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
        WaylandScrollInjector injector;
        QVERIFY(injector.isTrusted());
        QVERIFY(!injector.reportsUserScrolling());
        QVERIFY(injector.begin());
        m_page.wheels.clear();
        injector.scrollDown(point, clicks);
        QTRY_COMPARE(m_page.wheels.size(), clicks);
        for (const WheelRecorder::Wheel& wheel : std::as_const(m_page.wheels)) {
            QCOMPARE(wheel.position, point);
            QCOMPARE(wheel.angle, -120); // one notch down
        }
        // Once ended it posts nothing.
        injector.end();
        injector.scrollDown(point, clicks);
        QTest::qWait(300);
        QCOMPARE(m_page.wheels.size(), clicks);
    }
};

QTEST_MAIN(TestWaylandScrollInjector)
#include "test_wayland_scroll_injector.moc"
