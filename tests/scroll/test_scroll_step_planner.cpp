#include "scroll/ScrollStepPlanner.h"

#include <QTest>

class TestScrollStepPlanner final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clicksOfTheNextStep_data() {
        QTest::addColumn<int>("areaRows");
        // Pairs of (clicks, rows moved) measured so far.
        QTest::addColumn<QList<QPoint>>("measured");
        QTest::addColumn<int>("clicks");
        QTest::newRow("nothing measured yet") << 480 << QList<QPoint>{} << 1;
        // 60 % of 480 is 288: four clicks of 72, never a fifth (360 rows).
        QTest::newRow("Qt-like 72 rows a click") << 480 << QList<QPoint>{{1, 72}} << 4;
        QTest::newRow("GTK-like large click") << 800 << QList<QPoint>{{1, 190}} << 2;
        // A click larger than the target still makes the least step there is.
        QTest::newRow("one click beyond the target") << 300 << QList<QPoint>{{1, 250}} << 1;
        // The page end cut the last step short: the larger figure stays.
        QTest::newRow("short step at the page end")
            << 480 << QList<QPoint>{{1, 72}, {4, 30}} << 4;
        QTest::newRow("two clicks measured together") << 1600 << QList<QPoint>{{2, 96}} << 20;
        QTest::newRow("a step that did not move teaches nothing")
            << 480 << QList<QPoint>{{3, 0}} << 1;
    }

    void clicksOfTheNextStep() {
        QFETCH(int, areaRows);
        QFETCH(QList<QPoint>, measured);
        QFETCH(int, clicks);
        ScrollStepPlanner planner(areaRows);
        for (const QPoint& m : measured)
            planner.moved(m.x(), m.y());
        QCOMPARE(planner.nextClicks(), clicks);
        // Whatever was measured, a step stays within 80 % of the area unless
        // a single click is already more.
        if (planner.rowsPerClick() > 0 && planner.rowsPerClick() <= areaRows * 0.8)
            QVERIFY(planner.nextClicks() * planner.rowsPerClick() <= areaRows * 0.8);
    }
};

QTEST_GUILESS_MAIN(TestScrollStepPlanner)
#include "test_scroll_step_planner.moc"
