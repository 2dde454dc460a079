// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11ScreenCapture.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include "support/RootScreenshot.h"

// The reference is an independent capture of the root window by ImageMagick's
// import; the program's capture must match it pixel for pixel.

using Transport = X11ScreenCapture::Transport;

namespace {

// Supplies known, uneven content for the captures, so that a shifted, swapped or mis-coloured copy
// differs from the reference.
class PatternWindow final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(250, 20, 40));
        gradient.setColorAt(0.5, QColor(30, 200, 90));
        gradient.setColorAt(1, QColor(20, 60, 240));
        painter.fillRect(QRect(QPoint(), size()), gradient);
        // The bars' heights jump about: x = 7 gives y = 91, while x = 28 gives 364 % 310 = 54 in a
        // window 310 high. Neighbouring strips therefore don't look alike.
        for (int x = 0; x < width(); x += 7)
            painter.fillRect(x, (x * 13) % height(), 3, 11, QColor(x % 256, 255 - x % 256, 128));
        // Drawn last so that nothing covers it. The square is ten points wide, which leaves room
        // for rounding when a test works out the window's centre in pixels.
        painter.fillRect(width() / 2 - 5, height() / 2 - 5, 10, 10, marker);
    }

public:
    // Opaque, because the tests compare it with pixel() of an RGB32 image, whose alpha is always
    // ff.
    static constexpr QRgb marker = 0xff123456;
};

// Blocks until the capture's coroutine has finished. A failure is logged and the result's image is
// returned anyway, so the caller's comparison fails with the reason in the log. The default size
// is an invalid QSize, meaning no particular size is asked for.
QImage capture(X11ScreenCapture& service, quint32 id, QSize size = {}) {
    ScreenCaptureResult result = QCoro::waitFor(service.captureDisplay(id, size));
    if (!result.ok())
        qWarning() << result.error->text;
    return result.image;
}

// A screen's pixels as xrandr lists its monitor (" 0: +*name 2560/677x1440/381+0+0 ...").
// Not worked back from Qt's points: at 1.5 a 2560-pixel screen is 1707
// points, which are 2560.5 pixels.
QRect pixelGeometryOf(const QScreen& screen) {
    QProcess xrandr;
    xrandr.start(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
    if (!xrandr.waitForFinished(10000))
        return {};
    // Captures name, width, height, x and y, and skips the millimetres after each slash: the
    // sample line above gives 2560, 1440, 0 and 0. Offsets may be negative.
    static const QRegularExpression monitor(
        QStringLiteral(R"(^\s*\d+:\s+[+*]*(\S+)\s+(\d+)/\d+x(\d+)/\d+\+(-?\d+)\+(-?\d+))"));
    for (const QString& line : QString::fromLocal8Bit(xrandr.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch m = monitor.match(line);
        // The name has to equal Qt's name for the screen. QRect takes x and y first, hence
        // captures 4 and 5 before 2 and 3.
        if (m.hasMatch() && m.captured(1) == screen.name())
            return QRect(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(),
                         m.captured(3).toInt());
    }
    return {};
}

} // namespace

class TestX11ScreenCapture : public QObject {
    Q_OBJECT
private:
    // Shown once in initTestCase and left up, so every test captures the same still picture.
    PatternWindow window;

private Q_SLOTS:
    void initTestCase() {
        window.setFlag(Qt::FramelessWindowHint);
        window.setGeometry(53, 41, 420, 310);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    void everyScreenIsADisplayWithItsPixelGeometry() {
        X11ScreenCapture service;
        QVERIFY(service.preflight());
        const ScreenCaptureDisplays listed = QCoro::waitFor(service.displays());
        QVERIFY(!listed.error);
        // Equal counts, together with the lookup of each screen below, rule out a display that Qt
        // doesn't know.
        QCOMPARE(listed.displays.size(), std::size_t(QGuiApplication::screens().size()));
        for (const QScreen* screen : QGuiApplication::screens()) {
            const std::optional<quint32> id = service.displayIdFor(*screen);
            QVERIFY2(id, qPrintable(screen->name()));
            const auto display = std::find_if(listed.displays.begin(), listed.displays.end(),
                                              [&](const auto& d) { return d.id == *id; });
            QVERIFY(display != listed.displays.end());
            QCOMPARE(display->name, screen->name());
            // Pixels here and points in the next check: the two differ as soon as the screen is
            // scaled.
            QCOMPARE(display->pixelGeometry, pixelGeometryOf(*screen));
            QCOMPARE(display->pointSize, screen->geometry().size());
        }
    }

    void aDisplayCaptureEqualsTheRootWindowPixels_data() {
        QTest::addColumn<Transport>("transport");
        QTest::newRow("shared memory") << Transport::sharedMemory;
        QTest::newRow("GetImage strips") << Transport::getImage;
    }
    void aDisplayCaptureEqualsTheRootWindowPixels() {
        QFETCH(Transport, transport);
        X11ScreenCapture service(transport);
        // A transport asked for by name is settled at construction, before any capture; the
        // automatic one starts without shared memory, as the segment test shows.
        QCOMPARE(service.usesSharedMemory(), transport == Transport::sharedMemory);
        // The window sits on the primary screen, whose corner is the origin;
        // its pixels are its points times the scale factor.
        const QPoint centre =
            (QPointF(window.geometry().center()) * window.devicePixelRatio()).toPoint();
        // Wait until the window's pixels have reached the screen.
        QTRY_COMPARE(service.captureRootRect(QRect(centre, QSize(1, 1))).image.pixel(0, 0),
                     PatternWindow::marker);
        // Taken only after the marker has appeared, since otherwise the two captures could show
        // different stages of the window. One root picture serves all screens, each cut out by its
        // own geometry.
        const QImage reference = importRoot();
        QVERIFY(!reference.isNull());
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QImage image = capture(service, *service.displayIdFor(*screen));
            QCOMPARE(image.format(), QImage::Format_RGB32);
            // differenceOf gives an empty string for equal images, so a mismatch prints its
            // description.
            QCOMPARE(differenceOf(image, reference.copy(pixelGeometryOf(*screen))), QString());
        }
    }

    void aSegmentIsKeptOnlyWhileCapturesFollowOneAnother() {
        using namespace std::chrono_literals;
        // The 400 ms is how long the segment may outlive the last capture; the waits below are
        // chosen around it.
        X11ScreenCapture service(Transport::automatic, 400ms);
        const quint32 id = *service.displayIdFor(*QGuiApplication::primaryScreen());
        QVERIFY(!service.usesSharedMemory());
        // A single capture must not leave a segment behind; the second, following at once, must.
        const QImage alone = capture(service, id);
        QVERIFY(!service.usesSharedMemory());
        const QImage followed = capture(service, id);
        QVERIFY(service.usesSharedMemory());
        QCOMPARE(differenceOf(followed, alone), QString());
        // The limit of 3000 ms is far above the linger time, so a slow machine doesn't fail the
        // test.
        QTRY_VERIFY_WITH_TIMEOUT(!service.usesSharedMemory(), 3000);
        // Longer than the linger time, so the next capture counts as a lone one again and keeps no
        // segment.
        QTest::qWait(500);
        capture(service, id);
        QVERIFY(!service.usesSharedMemory());
    }

    void aRectangleIsThatPartOfTheDisplay_data() {
        QTest::addColumn<QRect>("asked");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("inside") << QRect(37, 21, 301, 157) << QRect(37, 21, 301, 157);
        // Clipped, not moved: 50 wide from -10 leaves 40, and 60 high from -20 leaves 40.
        QTest::newRow("over the top-left edge") << QRect(-10, -20, 50, 60) << QRect(0, 0, 40, 40);
        QTest::newRow("single pixel") << QRect(263, 196, 1, 1) << QRect(263, 196, 1, 1);
    }
    void aRectangleIsThatPartOfTheDisplay() {
        QFETCH(QRect, asked);
        QFETCH(QRect, expected);
        X11ScreenCapture service;
        const quint32 id = *service.displayIdFor(*QGuiApplication::primaryScreen());
        // The whole display is the reference for the part, so the screen must not change between
        // the two captures.
        const QImage whole = capture(service, id);
        const ScreenCaptureResult part = QCoro::waitFor(service.captureRect(id, asked));
        QVERIFY(part.ok());
        QCOMPARE(differenceOf(part.image, whole.copy(expected)), QString());
    }

    void aRequestedPixelSizeScalesTheImage() {
        X11ScreenCapture service;
        const quint32 id = *service.displayIdFor(*QGuiApplication::primaryScreen());
        // Exactly this size has to come back, whatever the screen's proportions; the content is
        // not compared.
        const QImage half = capture(service, id, QSize(451, 300));
        QCOMPARE(half.size(), QSize(451, 300));
    }

    void anUnknownDisplayIsAnErrorWithText() {
        X11ScreenCapture service;
        const ScreenCaptureResult result = QCoro::waitFor(service.captureDisplay(0xdeadbeef, {}));
        QVERIFY(!result.ok());
        // An unknown id must not pass for a refused permission, which is a separate kind of error.
        QVERIFY(!result.error->isPermissionRefused());
        QVERIFY(!result.error->text.isEmpty());
    }
};

QTEST_MAIN(TestX11ScreenCapture)
#include "test_x11_screen_capture.moc"
