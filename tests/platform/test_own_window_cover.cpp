// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/OwnWindowCover.h"

#include <QTest>

// Which window shows under the program's own windows, by X's stacking rules.

using Stack = std::vector<StackedWindow>;
using Fills = QList<QPair<int, QRegion>>;

Q_DECLARE_METATYPE(Stack)

namespace {
StackedWindow other(const QRect& rect) {
    return {rect, false, QRegion()};
}
// An empty shape stands for the whole rectangle: the unshaped panels below are expected to be
// filled over their full size.
StackedWindow own(const QRect& rect, const QRegion& shape = {}) {
    return {rect, true, shape};
}
} // namespace

class TestOwnWindowCover : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theWindowJustBelowShowsThrough_data() {
        QTest::addColumn<Stack>("bottomToTop");
        QTest::addColumn<QRect>("area");
        // Pairs of an index into the stack, 0 being the lowest window, and the region it shows in.
        // The lists are compared in order, so the nearer window has to come first.
        QTest::addColumn<Fills>("fills");
        QTest::addColumn<QRegion>("background");
        const QRect area(0, 0, 1000, 800);
        QTest::newRow("panel over a window")
            << Stack{other({0, 0, 1000, 800}), own({100, 700, 420, 44})} << area
            << Fills{{0, QRegion(100, 700, 420, 44)}} << QRegion();
        // The panel reaches to x 1220 and y 824; cut to the 1000 by 800 area, 200 by 20 of it
        // remain.
        QTest::newRow("panel partly outside the area")
            << Stack{other({0, 0, 1000, 800}), own({800, 780, 420, 44})} << area
            << Fills{{0, QRegion(800, 780, 200, 20)}} << QRegion();
        // Window 1 ends at x 300 and takes the panel's first 200 columns; the other 220 fall
        // through to window 0.
        QTest::newRow("panel over two windows, the nearer one first")
            << Stack{other({0, 0, 1000, 800}), other({0, 0, 300, 800}), own({100, 700, 420, 44})}
            << area << Fills{{1, QRegion(100, 700, 200, 44)}, {0, QRegion(300, 700, 220, 44)}}
            << QRegion();
        // Right of x 300 no window lies below the panel, so that part is background.
        QTest::newRow("panel over the bare root window")
            << Stack{other({0, 0, 300, 800}), own({100, 700, 420, 44})} << area
            << Fills{{0, QRegion(100, 700, 200, 44)}} << QRegion(300, 700, 220, 44);
        // The window on top already hides the panel up to x 200, so only the remaining 320 columns
        // need a fill.
        QTest::newRow("another window over the panel stays")
            << Stack{other({0, 0, 1000, 800}), own({100, 700, 420, 44}), other({0, 0, 200, 800})}
            << area << Fills{{0, QRegion(200, 700, 320, 44)}} << QRegion();
        // An own window is no source for a fill, even below another own one: both are filled from
        // window 0.
        QTest::newRow("panel and frame over each other")
            << Stack{other({0, 0, 1000, 800}), own({-3, -3, 1006, 806}), own({100, 700, 420, 44})}
            << QRect(0, 0, 1000, 800) << Fills{{0, QRegion(area)}} << QRegion();
        // The shape is a border 3 pixels wide just outside the area, so nothing inside needs a
        // fill.
        QTest::newRow("frame cut to a ring around the area")
            << Stack{other({0, 0, 1000, 800}),
                     own({97, 97, 406, 306},
                         QRegion(97, 97, 406, 306) - QRegion(100, 100, 400, 300))}
            << QRect(100, 100, 400, 300) << Fills{} << QRegion();
        // The two rectangles leave out a 2 by 2 square at each corner, and the fill must leave out
        // the same.
        QTest::newRow("rounded panel over a window")
            << Stack{other({0, 0, 1000, 800}),
                     own({100, 700, 420, 44},
                         QRegion(102, 700, 416, 44) + QRegion(100, 702, 420, 40))}
            << area << Fills{{0, QRegion(102, 700, 416, 44) + QRegion(100, 702, 420, 40)}}
            << QRegion();
        QTest::newRow("no panel over the area")
            << Stack{other({0, 0, 1000, 800}), own({1100, 700, 420, 44})} << area << Fills{}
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
