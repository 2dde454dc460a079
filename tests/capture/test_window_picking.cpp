// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/WindowPicking.h"

#include <QTest>

using Windows = std::vector<QRectF>;
// Qt Test passes column values through QVariant, so the list, the optional rectangle and the set
// of edges all have to be registered as meta-types.
Q_DECLARE_METATYPE(Windows)
Q_DECLARE_METATYPE(std::optional<QRectF>)
Q_DECLARE_METATYPE(Edges)

namespace {

// A terminal over the left half of an editor, a browser behind it reaching
// across, and a small dialog on top of both.
Windows desk() {
    // Front to back, which is the order the functions under test expect. The dialog covers x 300
    // to 500 and y 200 to 300, the terminal x 0 to 600 and y 0 to 700, and the browser x 400 to
    // 1200 and y 100 to 600. The numbers in the rows below come from these sides.
    return {QRectF(300, 200, 200, 100), QRectF(0, 0, 600, 700), QRectF(400, 100, 800, 500)};
}

} // namespace

// Follows the path of a window list: `windowsOnScreen` turns pixel frames into one screen's
// points, `windowAt` finds the window under a point, and `snappedToWindows` pulls the sides of a
// selection to nearby edges. WindowGuide is checked with the same rows, so it has to agree with
// the free functions.
class TestWindowPicking final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mapsPixelsToTheScreensPoints_data() {
        QTest::addColumn<QRect>("pixels");
        QTest::addColumn<QRect>("screenPixels");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<std::optional<QRectF>>("expected");

        const QRectF hd(0, 0, 1920, 1080);
        QTest::newRow("first screen at 1")
            << QRect(10, 20, 300, 200) << QRect(0, 0, 1920, 1080) << 1.0 << hd
            << std::optional<QRectF>(QRectF(10, 20, 300, 200));
        // The screen's corner is taken off first: 1930 - 1920 = 10.
        QTest::newRow("second screen: from its corner")
            << QRect(1930, 20, 300, 200) << QRect(1920, 0, 1920, 1080) << 1.0 << hd
            << std::optional<QRectF>(QRectF(10, 20, 300, 200));
        // Corner first, then scale: (3860 - 3840) / 2 = 10, 40 / 2 = 20, and 600 by 400 pixels
        // become 300 by 200 points.
        QTest::newRow("at 2: half as many points")
            << QRect(3860, 40, 600, 400) << QRect(3840, 0, 3840, 2160) << 2.0 << hd
            << std::optional<QRectF>(QRectF(10, 20, 300, 200));
        // 3 / 1.5 = 2 and 150 / 1.5 = 100, but 301 / 1.5 is about 200.67 and must not be rounded
        // to whole points.
        QTest::newRow("at 1.5: fractions kept")
            << QRect(3, 3, 301, 150) << QRect(0, 0, 2880, 1620) << 1.5 << hd
            << std::optional<QRectF>(QRectF(2, 2, 301 / 1.5, 100));
        // The window runs from x -50 to 250 and from y 1000 to 1200. Cut to the screen, that
        // leaves a width of 250 and a height of 80.
        QTest::newRow("reaching past the screen: cut")
            << QRect(-50, 1000, 300, 200) << QRect(0, 0, 1920, 1080) << 1.0 << hd
            << std::optional<QRectF>(QRectF(0, 1000, 250, 80));
        QTest::newRow("on another screen: left out")
            << QRect(1930, 20, 300, 200) << QRect(0, 0, 1920, 1080) << 1.0 << hd
            << std::optional<QRectF>();
        // The window starts at x 1920, just where the screen ends. The shared part has no width,
        // so the window is dropped and not kept as an empty rectangle.
        QTest::newRow("touching the screen only: left out")
            << QRect(1920, 20, 300, 200) << QRect(0, 0, 1920, 1080) << 1.0 << hd
            << std::optional<QRectF>();
    }

    void mapsPixelsToTheScreensPoints() {
        QFETCH(QRect, pixels);
        QFETCH(QRect, screenPixels);
        QFETCH(double, scale);
        QFETCH(QRectF, bounds);
        QFETCH(std::optional<QRectF>, expected);
        const Windows mapped = windowsOnScreen({pixels}, screenPixels, scale, bounds);
        // One window goes in, so at most one comes out. An empty list stands for "left out".
        QCOMPARE(mapped.empty() ? std::optional<QRectF>() : mapped.front(), expected);
    }

    void keepsTheStackingOrder() {
        // The middle window lies off the screen. It goes, and the others keep their order, on
        // which finding the topmost window depends.
        const Windows mapped =
            windowsOnScreen({QRect(0, 0, 10, 10), QRect(5000, 0, 10, 10), QRect(20, 0, 10, 10)},
                            QRect(0, 0, 100, 100), 1, QRectF(0, 0, 100, 100));
        QCOMPARE(mapped, (Windows{QRectF(0, 0, 10, 10), QRectF(20, 0, 10, 10)}));
    }

    void findsTheTopmostWindowUnderAPoint_data() {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<std::optional<QRectF>>("expected");

        QTest::newRow("dialog over both") << QPointF(450, 250) << std::optional<QRectF>(desk()[0]);
        QTest::newRow("terminal over the browser")
            << QPointF(450, 150) << std::optional<QRectF>(desk()[1]);
        QTest::newRow("browser alone") << QPointF(900, 300) << std::optional<QRectF>(desk()[2]);
        QTest::newRow("top-left corner is inside")
            << QPointF(300, 200) << std::optional<QRectF>(desk()[0]);
        // The dialog ends at 300 + 200 = 500. That x no longer belongs to it, so the terminal
        // behind it is found.
        QTest::newRow("right edge is the next window's")
            << QPointF(500, 250) << std::optional<QRectF>(desk()[1]);
        // Right of the terminal, which ends at x 600, and below the browser, which ends at y 600.
        QTest::newRow("bare desktop") << QPointF(900, 650) << std::optional<QRectF>();
    }

    void findsTheTopmostWindowUnderAPoint() {
        QFETCH(QPointF, point);
        QFETCH(std::optional<QRectF>, expected);
        QCOMPARE(windowAt(desk(), point), expected);
        QCOMPARE(WindowGuide(desk()).rectangleAt(point), expected);
    }

    void snapsMovingSidesToShownEdges_data() {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<Edges>("moving");
        QTest::addColumn<QRectF>("expected");

        const Edges bottomRight = Edge::right | Edge::bottom;
        // The right side at 603 is 3 points from the terminal's side at 600, and the bottom at 195
        // is 5 points from the dialog's top at 200.
        QTest::newRow("both within reach")
            << QRectF(100, 100, 503, 95) << bottomRight << QRectF(100, 100, 500, 100);
        // 606 is 6 points from 600 and snaps. The bottom at 180 is 20 points from the dialog's top
        // and stays.
        QTest::newRow("six points is within reach")
            << QRectF(100, 100, 506, 80) << bottomRight << QRectF(100, 100, 500, 80);
        QTest::newRow("seven points is not")
            << QRectF(100, 100, 507, 80) << bottomRight << QRectF(100, 100, 507, 80);
        QTest::newRow("each axis alone: only x near")
            << QRectF(100, 100, 498, 80) << bottomRight << QRectF(100, 100, 500, 80);
        // The left side goes from 503 to the dialog's right side at 500, the top from 103 to the
        // browser's top at 100. The right and bottom sides stay at 703 and 303, so the rectangle
        // grows to 203 by 203 instead of moving.
        QTest::newRow("left and top moving")
            << QRectF(503, 103, 200, 200) << (Edge::left | Edge::top) << QRectF(500, 100, 203, 203);
        // The left and top sides are near the same edges as in the row above but are not among the
        // moving ones. The sides that do move, at 653 and 253, have no edge within reach.
        QTest::newRow("sides that do not move stay")
            << QRectF(503, 103, 150, 150) << bottomRight << QRectF(503, 103, 150, 150);
        // The browser's left side at 400 runs under the terminal all along.
        QTest::newRow("an edge hidden under a window above does not count")
            << QRectF(100, 100, 302, 10) << Edges(Edge::right) << QRectF(100, 100, 302, 10);
    }

    void snapsMovingSidesToShownEdges() {
        QFETCH(QRectF, rect);
        QFETCH(Edges, moving);
        QFETCH(QRectF, expected);
        QCOMPARE(snappedToWindows(rect, moving, desk()), expected);
        QCOMPARE(WindowGuide(desk()).snapped(rect, moving), expected);
    }

    void snapsToTheNearestShownEdge_data() {
        QTest::addColumn<Windows>("windows");
        QTest::addColumn<double>("right");
        QTest::addColumn<double>("expected");

        // A small window wholly under a large one: its edges are out of sight.
        const Windows buried{QRectF(0, 0, 1000, 1000), QRectF(200, 200, 100, 100)};
        // The small window's right side at 300 is only 3 points away, but the large window covers
        // it completely.
        QTest::newRow("buried window's side") << buried << 297.0 << 297.0;
        QTest::newRow("the large window's side") << buried << 997.0 << 1000.0;
        // The same small window on top shows its sides.
        const Windows onTop{QRectF(200, 200, 100, 100), QRectF(0, 0, 1000, 1000)};
        QTest::newRow("window on top") << onTop << 297.0 << 300.0;
        // Partly covered: the part that shows counts.
        const Windows partly{QRectF(0, 0, 1000, 250), QRectF(200, 200, 100, 100)};
        // The window in front ends at y 250, so the small window's right side still shows from 250
        // to 300.
        QTest::newRow("partly covered side") << partly << 297.0 << 300.0;
        // Two windows four points apart: the nearer edge wins.
        const Windows apart{QRectF(0, 0, 300, 100), QRectF(304, 0, 300, 100)};
        // 303 is 1 point from 304 and 3 from 300. In the next row 301 is 1 point from 300 and 3
        // from 304.
        QTest::newRow("nearer of two: the right one") << apart << 303.0 << 304.0;
        QTest::newRow("nearer of two: the left one") << apart << 301.0 << 300.0;
    }

    void snapsToTheNearestShownEdge() {
        QFETCH(Windows, windows);
        QFETCH(double, right);
        QFETCH(double, expected);
        // The left side is fixed at 50, so the width `right - 50` puts the right side exactly at
        // the value of the row. The rectangle lies at y 50 to 60 while the small windows start at
        // y 200, so an edge counts even when it is not level with the rectangle.
        const QRectF rect(50, 50, right - 50, 10);
        QCOMPARE(snappedToWindows(rect, Edges(Edge::right), windows).right(), expected);
    }

    void noWindowsNoSnapping() {
        const QRectF rect(10, 10, 100, 100);
        // All four sides may move, and with no windows there is nothing to snap to, so the
        // rectangle comes back unchanged.
        QCOMPARE(snappedToWindows(rect, Edge::left | Edge::right | Edge::top | Edge::bottom, {}),
                 rect);
        QCOMPARE(windowAt({}, QPointF(10, 10)), std::optional<QRectF>());
    }
};

// The tests work on plain rectangles and points only, so no application object is needed.
QTEST_APPLESS_MAIN(TestWindowPicking)
#include "test_window_picking.moc"
