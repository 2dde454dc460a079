// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll/HudPlacement.h"

#include <QTest>

namespace {
// Checks the arithmetic that places the status panel and the border, with plain rectangles and no
// window. Qt Test runs each body once per row of the function of the same name ending in _data,
// and QFETCH takes the row's values by column name and type. The panel size and visible area set
// here go into the expected numbers, so changing either means working the tables out again.
constexpr QSize hudSize(420, 44);
// A 1920 x 1080 screen less a 30-point bar at the top and at the bottom.
constexpr QRect visibleArea(0, 30, 1920, 1020);
} // namespace

class TestHudPlacement final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panelPosition_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QPoint>("expected");

        QTest::newRow("middle: centred 10 below")
            << QRect(500, 300, 800, 400) << visibleArea << QPoint(690, 710);
        // The area ends at 988, so the panel runs from 998 to 1042 and leaves 8 to the visible
        // bottom at 1050.
        QTest::newRow("just room below")
            << QRect(500, 300, 800, 688) << visibleArea << QPoint(690, 998);
        // Below, the panel would run from 1040 to 1084, past 1050, so it goes above: 700 - 10 - 44
        // = 646.
        QTest::newRow("bottom: 10 above the area")
            << QRect(500, 700, 800, 330) << visibleArea << QPoint(690, 646);
        QTest::newRow("fills the visible height: 20 above the visible bottom")
            << QRect(500, 30, 800, 1020) << visibleArea << QPoint(690, 986);
        QTest::newRow("left edge: held 8 inside")
            << QRect(0, 300, 200, 400) << visibleArea << QPoint(8, 710);
        QTest::newRow("right edge: held 8 inside")
            << QRect(1720, 300, 200, 400) << visibleArea << QPoint(1492, 710);
        QTest::newRow("narrower than the panel: centred, wider on both sides")
            << QRect(800, 300, 100, 200) << visibleArea << QPoint(640, 510);
        // This visible area ends at -200 + 1024 = 824, so its top counts as well as its height:
        // 800 + 10 + 44 = 854 does not fit, and y becomes 500 - 10 - 44 = 446.
        QTest::newRow("secondary screen to the right, raised, no room below")
            << QRect(2000, 500, 600, 300) << QRect(1920, -200, 1280, 1024) << QPoint(2090, 446);
        QTest::newRow("secondary screen to the left, at its left edge")
            << QRect(-1280, 100, 300, 200) << QRect(-1280, 0, 1280, 1024) << QPoint(-1272, 310);
        QTest::newRow("secondary screen below, filled")
            << QRect(0, 1080, 1280, 1024) << QRect(0, 1080, 1280, 1024) << QPoint(430, 2040);
    }

    void panelPosition() {
        QFETCH(QRect, area);
        QFETCH(QRect, visible);
        QFETCH(QPoint, expected);
        QCOMPARE(hudPosition(hudSize, area, visible), expected);
    }

    // Where the screenshots show the panel: beside an area that leaves no
    // room above or below, never over it while the visible frame has room.
    void panelPositionOffArea_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("expected");
        QTest::addColumn<bool>("overArea");
        QTest::newRow("room below: as everywhere")
            << QRect(500, 300, 800, 400) << QPoint(690, 710) << false;
        QTest::newRow("room above: as everywhere")
            << QRect(500, 700, 800, 330) << QPoint(690, 646) << false;
        QTest::newRow("full height: 10 to the right, at the last resort's height")
            << QRect(500, 30, 800, 1020) << QPoint(1310, 986) << false;
        QTest::newRow("full height, just room on the right")
            << QRect(500, 30, 982, 1020) << QPoint(1492, 986) << false;
        QTest::newRow("full height, no room on the right: 10 to the left")
            << QRect(600, 30, 1000, 1020) << QPoint(170, 986) << false;
        QTest::newRow("full height, just room on the left")
            << QRect(438, 30, 1200, 1020) << QPoint(8, 986) << false;
        // One point less on the left than the row before: 437 - 10 - 420 = 7 is under the 8 kept
        // at the edge, so x falls back to the centred 437 + 600 - 210 = 827.
        QTest::newRow("full height, room on neither side: over the area")
            << QRect(437, 30, 1200, 1020) << QPoint(827, 986) << true;
        QTest::newRow("whole screen: over the area") << visibleArea << QPoint(750, 986) << true;
    }

    void panelPositionOffArea() {
        QFETCH(QRect, area);
        QFETCH(QPoint, expected);
        QFETCH(bool, overArea);
        const QPoint position = hudPositionOffArea(hudSize, area, visibleArea);
        QCOMPARE(position, expected);
        // Tests the overlap separately from the point, so a wrong expected position in the table
        // cannot hide a panel lying over the area.
        QCOMPARE(QRect(position, hudSize).intersects(area), overArea);
    }

    void borderIsTheAreaGrownBy3_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("primary") << QRect(100, 200, 300, 400) << QRect(97, 197, 306, 406);
        QTest::newRow("left of the primary") << QRect(-900, 0, 50, 20) << QRect(-903, -3, 56, 26);
    }

    void borderIsTheAreaGrownBy3() {
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QCOMPARE(borderGeometry(area), expected);
    }
};

QTEST_APPLESS_MAIN(TestHudPlacement)
#include "test_hud_placement.moc"
