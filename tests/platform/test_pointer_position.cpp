// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/PointerPosition.h"

#include <QTest>

// Checks how a pixel is turned into a position on the logical layout of all screens, and where the
// pointer waits between steps. A screen pairs its logical rectangle with its size in pixels, and
// the ratio of the two is its scale. The second test feeds the result of waitingPixel into
// absolutePointerPosition, since a waiting place is of use only if the pointer can be sent there.
Q_DECLARE_METATYPE(AbsolutePointerPosition)

class TestPointerPosition final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placesThePointerOnTheLayout_data() {
        QTest::addColumn<QList<ScreenPlace>>("screens");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<AbsolutePointerPosition>("position");
        const ScreenPlace full{{0, 0, 1920, 1080}, {1920, 1080}};
        QTest::newRow("one screen") << QList<ScreenPlace>{full} << QPoint(960, 540) << true
                                    << AbsolutePointerPosition{960, 540, 1920, 1080};
        // Logical 1280x720 at 1920,0 with scale 2: its pixels run from 1920
        // to 1920 + 2560.
        const ScreenPlace hidpi{{1920, 0, 1280, 720}, {2560, 1440}};
        // 1000 pixels into the screen are 500 logical ones, and 600 down are 300. The layout is
        // 1920 + 1280 = 3200 wide and as high as the taller screen, 1080.
        QTest::newRow("second screen, scale 2")
            << QList<ScreenPlace>{full, hidpi} << QPoint(1920 + 1000, 600) << true
            << AbsolutePointerPosition{1920 + 500, 300, 3200, 1080};
        // The neighbour's scale widens the layout but leaves positions on this screen as they are.
        QTest::newRow("first screen beside a scaled one")
            << QList<ScreenPlace>{full, hidpi} << QPoint(100, 1000) << true
            << AbsolutePointerPosition{100, 1000, 3200, 1080};
        // A screen left of the origin: positions count from the layout's
        // left edge.
        const ScreenPlace left{{-1280, 0, 1280, 1024}, {1280, 1024}};
        // -1000 lies 280 to the right of the left edge at -1280.
        QTest::newRow("screen left of the origin")
            << QList<ScreenPlace>{full, left} << QPoint(-1000, 500) << true
            << AbsolutePointerPosition{280, 500, 3200, 1080};
        // The columns run from 0 to 1919, so 1920 is already outside.
        QTest::newRow("outside every screen")
            << QList<ScreenPlace>{full} << QPoint(1920, 10) << false << AbsolutePointerPosition{};
    }

    void placesThePointerOnTheLayout() {
        QFETCH(QList<ScreenPlace>, screens);
        QFETCH(QPoint, pixel);
        QFETCH(bool, placed);
        QFETCH(AbsolutePointerPosition, position);
        const std::optional<AbsolutePointerPosition> found =
            absolutePointerPosition(screens, pixel);
        QCOMPARE(found.has_value(), placed);
        if (found)
            QCOMPARE(*found, position);
    }

    // Between steps the pointer waits in the corner of the page's own screen.
    void waitsInTheCornerOfTheSameScreen_data() {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QPoint>("corner"); // (-1, -1): none
        QTest::newRow("first screen") << QPoint(100, 900) << QPoint(1919, 1079);
        // The screen's pixels start at 1920 and are 2560 wide, so the last column is 1920 + 2559
        // and the last row 1439, counted in pixels and not in logical units.
        QTest::newRow("second screen, scale 2") << QPoint(2000, 10) << QPoint(1920 + 2559, 1439);
        QTest::newRow("outside every screen") << QPoint(100, 1500) << QPoint(-1, -1);
    }
    void waitsInTheCornerOfTheSameScreen() {
        QFETCH(QPoint, pixel);
        QFETCH(QPoint, corner);
        const QList<ScreenPlace> screens{{{0, 0, 1920, 1080}, {1920, 1080}},
                                         {{1920, 0, 1280, 720}, {2560, 1440}}};
        QCOMPARE(waitingPixel(screens, pixel).value_or(QPoint(-1, -1)), corner);
        // The corner is a place the pointer can go to.
        if (const std::optional<QPoint> waiting = waitingPixel(screens, pixel))
            QVERIFY(absolutePointerPosition(screens, *waiting));
    }
};

QTEST_GUILESS_MAIN(TestPointerPosition)
#include "test_pointer_position.moc"
