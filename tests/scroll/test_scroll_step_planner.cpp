// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll/ScrollStepPlanner.h"

#include <QTest>

class TestScrollStepPlanner final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clicksOfTheNextStep_data() {
        QTest::addColumn<int>("areaRows");
        // Pairs of (clicks, rows moved) measured so far; (0, 0) is a frame kept
        // at a shift that cannot be trusted.
        QTest::addColumn<QList<QPoint>>("measured");
        QTest::addColumn<int>("fixedRows");
        QTest::addColumn<int>("clicks");
        QTest::newRow("nothing measured yet") << 480 << QList<QPoint>{} << 0 << 1;
        // 60 % of 480 is 288: four clicks of 72, never a fifth (360 rows).
        QTest::newRow("Qt-like 72 rows a click") << 480 << QList<QPoint>{{1, 72}} << 0 << 4;
        QTest::newRow("GTK-like large click") << 800 << QList<QPoint>{{1, 190}} << 0 << 2;
        // A click larger than the target still makes the least step there is.
        QTest::newRow("one click beyond the target") << 300 << QList<QPoint>{{1, 250}} << 0 << 1;
        // The page end cut the last step short: the larger figure stays.
        QTest::newRow("short step at the page end")
            << 480 << QList<QPoint>{{1, 72}, {4, 30}} << 0 << 4;
        QTest::newRow("two clicks measured together") << 1600 << QList<QPoint>{{2, 96}} << 0 << 20;
        // A header and footer of 192 rows together leave 288 rows that scroll:
        // steps of 60 % of those keep the page's part of two frames overlapping.
        QTest::newRow("fixed bands take their share") << 480 << QList<QPoint>{{1, 24}} << 192 << 7;
        QTest::newRow("a step that did not move teaches nothing")
            << 480 << QList<QPoint>{{3, 0}} << 0 << 1;
        // Untrusted shifts slow the session down instead of teaching it a pace:
        // 12 clicks, then 6, then 3.
        QTest::newRow("one untrusted shift halves the step")
            << 480 << QList<QPoint>{{1, 24}, {0, 0}} << 0 << 6;
        QTest::newRow("two untrusted shifts in a row quarter it")
            << 480 << QList<QPoint>{{1, 24}, {0, 0}, {0, 0}} << 0 << 3;
        QTest::newRow("never below one click")
            << 480 << QList<QPoint>{{1, 24}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}} << 0 << 1;
        QTest::newRow("a trusted shift gives the pace back")
            << 480 << QList<QPoint>{{1, 24}, {0, 0}, {0, 0}, {4, 96}} << 0 << 12;
        QTest::newRow("an untrusted shift before any pace is known")
            << 480 << QList<QPoint>{{0, 0}} << 0 << 1;
    }

    void clicksOfTheNextStep() {
        QFETCH(int, areaRows);
        QFETCH(QList<QPoint>, measured);
        QFETCH(int, fixedRows);
        QFETCH(int, clicks);
        ScrollStepPlanner planner(areaRows);
        planner.setFixedRows(fixedRows);
        for (const QPoint& m : measured) {
            if (m.x() == 0)
                planner.distrusted();
            else
                planner.moved(m.x(), m.y());
        }
        QCOMPARE(planner.nextClicks(), clicks);
        // Whatever was measured, a step stays within 80 % of what scrolls
        // unless a single click is already more.
        const double scrolling = areaRows - fixedRows;
        if (planner.rowsPerClick() > 0 && planner.rowsPerClick() <= scrolling * 0.8)
            QVERIFY(planner.nextClicks() * planner.rowsPerClick() <= scrolling * 0.8);
    }
};

QTEST_GUILESS_MAIN(TestScrollStepPlanner)
#include "test_scroll_step_planner.moc"
