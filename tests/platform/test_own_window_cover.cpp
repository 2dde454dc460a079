#include "platform/x11/OwnWindowCover.h"

#include <QTest>

// Which window shows under the program's own windows, by X's stacking rules.

using Stack = std::vector<StackedWindow>;
using Fills = QList<QPair<int, QRegion>>;

Q_DECLARE_METATYPE(Stack)

class TestOwnWindowCover : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theWindowJustBelowShowsThrough_data() {
        QTest::addColumn<Stack>("bottomToTop");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<Fills>("fills");
        QTest::addColumn<QRegion>("background");
        const QRect area(0, 0, 1000, 800);
        QTest::newRow("panel over a window")
            << Stack{{{0, 0, 1000, 800}, false}, {{100, 700, 420, 44}, true}} << area
            << Fills{{0, QRegion(100, 700, 420, 44)}} << QRegion();
        QTest::newRow("panel partly outside the area")
            << Stack{{{0, 0, 1000, 800}, false}, {{800, 780, 420, 44}, true}} << area
            << Fills{{0, QRegion(800, 780, 200, 20)}} << QRegion();
        QTest::newRow("panel over two windows, the nearer one first")
            << Stack{{{0, 0, 1000, 800}, false},
                     {{0, 0, 300, 800}, false},
                     {{100, 700, 420, 44}, true}}
            << area << Fills{{1, QRegion(100, 700, 200, 44)}, {0, QRegion(300, 700, 220, 44)}}
            << QRegion();
        QTest::newRow("panel over the bare root window")
            << Stack{{{0, 0, 300, 800}, false}, {{100, 700, 420, 44}, true}} << area
            << Fills{{0, QRegion(100, 700, 200, 44)}} << QRegion(300, 700, 220, 44);
        QTest::newRow("another window over the panel stays")
            << Stack{{{0, 0, 1000, 800}, false},
                     {{100, 700, 420, 44}, true},
                     {{0, 0, 200, 800}, false}}
            << area << Fills{{0, QRegion(200, 700, 320, 44)}} << QRegion();
        QTest::newRow("panel and frame over each other")
            << Stack{{{0, 0, 1000, 800}, false},
                     {{-3, -3, 1006, 806}, true},
                     {{100, 700, 420, 44}, true}}
            << QRect(0, 0, 1000, 800) << Fills{{0, QRegion(area)}} << QRegion();
        QTest::newRow("no panel over the area")
            << Stack{{{0, 0, 1000, 800}, false}, {{1100, 700, 420, 44}, true}} << area << Fills{}
            << QRegion();
    }
    void theWindowJustBelowShowsThrough() {
        QFETCH(Stack, bottomToTop);
        QFETCH(QRect, area);
        QFETCH(Fills, fills);
        QFETCH(QRegion, background);
        const OwnWindowCover cover = coverOwnWindows(bottomToTop, area);
        Fills actual;
        for (const OwnWindowCover::Fill& fill : cover.fills)
            actual.append({fill.window, fill.region});
        QCOMPARE(actual, fills);
        QCOMPARE(cover.background, background);
    }
};

QTEST_MAIN(TestOwnWindowCover)
#include "test_own_window_cover.moc"
