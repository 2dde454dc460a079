// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11ScreenCapture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>

#include "support/ForeignX11Window.h"
#include "support/RootScreenshot.h"

// The program's own panels float over the area of a scrolling capture; its
// rectangle captures must show what lies under them. The window below is
// another client's (a connection of the test's own, so not one of this
// process's Qt windows) whose background pixmap the server paints itself,
// so its pixels are known without any client redrawing them.

namespace {

QImage pattern(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 7 + y) % 256, (y * 5) % 256, (x * y / 3 + 60) % 200);
    }
    return image;
}

// A panel like the program's own: frameless, on top, not managed.
class Panel final : public QRasterWindow {
public:
    static constexpr QRgb colour = 0xffff00ff;
    Panel() {
        setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::X11BypassWindowManagerHint | Qt::Tool);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor::fromRgb(colour));
    }
};

QImage captureRect(X11ScreenCapture& service, const QRect& rect) {
    const quint32 id = *service.displayIdFor(*QGuiApplication::primaryScreen());
    ScreenCaptureResult result = QCoro::waitFor(service.captureRect(id, rect));
    if (!result.ok())
        qWarning() << result.error->text;
    return result.image;
}

} // namespace

class TestX11OwnWindows : public QObject {
    Q_OBJECT
private:
    qreal scale = 1.0;

private Q_SLOTS:
    void initTestCase() {
        // Root pixels are points times the scale from the origin, the primary
        // screen's corner.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().topLeft(), QPoint(0, 0));
        scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    }

    void aPanelOverTheAreaIsLeftOut_data() {
        QTest::addColumn<bool>("managed");
        QTest::addColumn<bool>("rounded");
        QTest::newRow("window of its own") << false << false;
        QTest::newRow("window in a window manager's frame") << true << false;
        QTest::newRow("panel cut to a rounded shape") << false << true;
    }
    void aPanelOverTheAreaIsLeftOut() {
        QFETCH(bool, managed);
        QFETCH(bool, rounded);
        const QImage below = pattern(QSize(1000, 360));
        ForeignX11Window foreign(below, QPoint(140, 120), !managed);
        if (managed)
            QTRY_VERIFY(foreign.isReparented());
        X11ScreenCapture service;
        // The window's pixels on the screen, where the window manager put it.
        QTRY_COMPARE(differenceOf(service.captureRootRect(foreign.rootRect()).image, below),
                     QString());
        const QRect shown = foreign.rootRect();

        service.beginCaptureSeries();
        Panel panel;
        panel.setGeometry(QRect(((shown.topLeft() + QPoint(60, 150)) / scale), QSize(420, 44)));
        if (rounded) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(0, 0, 420, 44), 10, 10);
            panel.setMask(QRegion(shape.toFillPolygon().toPolygon()));
        }
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QRect area = shown.adjusted(10, 10, -10, -10);
        // The panel is really on the screen over the area.
        const QPoint centre = (QPointF(panel.geometry().center()) * scale).toPoint();
        QTRY_COMPARE(service.captureRootRect(QRect(centre, QSize(1, 1))).image.pixel(0, 0),
                     Panel::colour);

        for (int frame = 0; frame < 2; ++frame)
            QCOMPARE(differenceOf(captureRect(service, area),
                                  below.copy(area.translated(-shown.topLeft()))),
                     QString());
        service.endCaptureSeries();
    }

    void anAreaWithoutPanelsIsTheScreenAsItIs() {
        const QImage below = pattern(QSize(300, 200));
        ForeignX11Window foreign(below, QPoint(700, 500), true);
        X11ScreenCapture service;
        QTRY_COMPARE(differenceOf(service.captureRootRect(QRect(700, 500, 300, 200)).image, below),
                     QString());
        service.beginCaptureSeries();
        Panel panel;
        panel.setGeometry(10, 10, 420, 44);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QRect area(650, 480, 500, 300);
        const QImage image = captureRect(service, area);
        const QImage reference = importRoot();
        service.endCaptureSeries();
        QVERIFY(!reference.isNull());
        QCOMPARE(differenceOf(image, reference.copy(area)), QString());
    }

    void aSeriesKeepsItsSegmentUntilItEnds() {
        using namespace std::chrono_literals;
        X11ScreenCapture service(X11ScreenCapture::Transport::automatic, 100ms);
        service.beginCaptureSeries();
        QVERIFY(service.usesSharedMemory());
        const QRect area(100, 100, 400, 300);
        const QImage first = captureRect(service, area);
        QTest::qWait(300); // longer than the linger time
        QVERIFY(service.usesSharedMemory());
        QCOMPARE(differenceOf(captureRect(service, area), first), QString());
        service.endCaptureSeries();
        QVERIFY(!service.usesSharedMemory());
    }
};

QTEST_MAIN(TestX11OwnWindows)
#include "test_x11_own_windows.moc"
