// SPDX-License-Identifier: GPL-3.0-or-later
#include "annotation/Geometry.h"

#include <QTest>

namespace {
// Checks the geometry of marks against numbers worked out by hand: what a click hits, how far a
// mark's bounds reach, where labels and arrow heads lie, and which marks are worth keeping. The
// tests build their marks through mark(), whose default width of 4 is behind many of the expected
// values. Where a slot has a partner ending in _data, Qt Test fills a table from the partner and
// runs the slot once for each row. The tests share no state, so they can run alone or in any
// order.
Annotation mark(Tool tool, QList<QPointF> points, double width = 4) {
    Annotation a;
    a.tool = tool;
    a.points = std::move(points);
    a.width = width;
    return a;
}
} // namespace

class TestGeometry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rectangleContainmentFollowsTheDesktopRule_data() {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("inside");
        // Spans 10 to 30 on both axes. The near edges belong and the far ones do not, so
        // rectangles side by side never both claim a point on their common edge.
        const QRectF r(10, 10, 20, 20);
        QTest::newRow("min edges belong") << r << QPointF(10, 10) << true;
        QTest::newRow("max x excluded") << r << QPointF(30, 15) << false;
        QTest::newRow("max y excluded") << r << QPointF(15, 30) << false;
        QTest::newRow("just inside max") << r << QPointF(29.999, 29.999) << true;
        // Taking 11 from both sides of a width of 20 leaves -2. Such a rectangle has to stay empty
        // and not be turned round into one 2 wide, which would contain this centre point.
        QTest::newRow("over-inset contains nothing")
            << insetRect(r, 11, 0) << QPointF(20, 20) << false;
        // The corner at 5 is the near and the far edge at once, and the far edge's exclusion wins.
        QTest::newRow("zero size contains nothing") << QRectF(5, 5, 0, 0) << QPointF(5, 5) << false;
    }
    void rectangleContainmentFollowsTheDesktopRule() {
        QFETCH(QRectF, rect);
        QFETCH(QPointF, point);
        QFETCH(bool, inside);
        QCOMPARE(rectContains(rect, point), inside);
    }

    void distanceToSegmentClampsToTheEnds_data() {
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<double>("distance");
        QTest::newRow("beside the middle")
            << QPointF(5, 3) << QPointF(0, 0) << QPointF(10, 0) << 3.0;
        // The nearest point is the end (10, 0), at an offset of (3, 4), hence 5. Measured to the
        // endless line it would be 4.
        QTest::newRow("past the end") << QPointF(13, 4) << QPointF(0, 0) << QPointF(10, 0) << 5.0;
        QTest::newRow("before the start")
            << QPointF(-3, -4) << QPointF(0, 0) << QPointF(10, 0) << 5.0;
        // A segment without length has no direction to project on, so the distance is to its
        // single point.
        QTest::newRow("zero-length segment")
            << QPointF(3, 4) << QPointF(0, 0) << QPointF(0, 0) << 5.0;
    }
    void distanceToSegmentClampsToTheEnds() {
        QFETCH(QPointF, p);
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        QFETCH(double, distance);
        QCOMPARE(distanceToSegment(p, a, b), distance);
    }

    void tolerances_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("tolerance");
        // These rows fit half the width, counted as at least 4, plus 5: a width of 2 counts as 4
        // and gives 2 + 5 = 7, and 16 gives 8 + 5 = 13.
        QTest::newRow("floor of 4 for thin lines") << int(Tool::pen) << 2.0 << 7.0;
        QTest::newRow("width 16") << int(Tool::rectangle) << 16.0 << 13.0;
        // By the rule of the rows above, a width of 4 would give 7.
        QTest::newRow("marker has its own rule") << int(Tool::marker) << 4.0 << 12.0;
    }
    void tolerances() {
        QFETCH(int, tool);
        QFETCH(double, width);
        QFETCH(double, tolerance);
        QCOMPARE(::hitTolerance(mark(Tool(tool), {}, width)), tolerance);
    }

    // A 100 x 60 rectangle of width 4 (tolerance 7) picks only near its outline,
    // and its far edges are excluded like any rectangle's.
    void rectanglePicksOnlyItsBand_data() {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("hit");
        // The mark runs from (100, 100) to (200, 160). Its band lies between 93 and 207 across and
        // 93 and 167 down, around a hole that starts at 107: x = 105 is in the band, 108 in the
        // hole.
        QTest::newRow("5 inside the left edge") << QPointF(105, 130) << true;
        QTest::newRow("8 inside the left edge") << QPointF(108, 130) << false;
        QTest::newRow("centre") << QPointF(150, 130) << false;
        QTest::newRow("6.9 outside the right edge") << QPointF(206.9, 130) << true;
        QTest::newRow("7 outside the right edge") << QPointF(207, 130) << false;
        QTest::newRow("7 outside the bottom edge") << QPointF(150, 167) << false;
        QTest::newRow("7 outside the left edge") << QPointF(93, 130) << true;
        QTest::newRow("7 outside the top edge") << QPointF(150, 93) << true;
    }
    void rectanglePicksOnlyItsBand() {
        QFETCH(QPointF, point);
        QFETCH(bool, hit);
        QCOMPARE(hits(mark(Tool::rectangle, {{100, 100}, {200, 160}}), point), hit);
    }

    void degenerateRectanglePicksItsWholeSquare() {
        // With no size there is no room for a hole, so the whole square from 43 to 57 picks, 57
        // itself excluded. The bounds pad by 8, not 7, and so start at 42.
        const Annotation r = mark(Tool::rectangle, {{50, 50}, {50, 50}});
        QCOMPARE(boundingRect(r), QRectF(42, 42, 16, 16));
        QVERIFY(hits(r, {50, 50}));
        QVERIFY(hits(r, {43.5, 56.5}));
        QVERIFY(!hits(r, {57, 50}));
    }

    void lineToleranceAddsThree() {
        // Width 4 has a tolerance of 7, and a line adds 3: a distance of exactly 10 still hits,
        // unlike the far edge of a rectangle.
        const Annotation line = mark(Tool::line, {{0, 0}, {100, 0}}, 4);
        QVERIFY(hits(line, {50, 10}));
        QVERIFY(!hits(line, {50, 10.01}));
    }

    void blurPicksItsWholeArea() {
        // The points run from the lower right to the upper left, as in a drag backwards, so the
        // area has to be put in order first. It gets no tolerance: x = 100 is already outside.
        const Annotation blur = mark(Tool::blur, {{100, 100}, {0, 0}});
        QVERIFY(hits(blur, {50, 50}));
        QVERIFY(!hits(blur, {100, 50}));
    }

    void penClickIsMeaningfulAndPickable() {
        // A click without a drag gives the same point twice. It still counts as a dot, with the
        // usual tolerance of 7: 6 away hits, 8 away does not.
        const Annotation dot = mark(Tool::pen, {{20, 20}, {20, 20}});
        QVERIFY(isMeaningful(dot));
        QVERIFY(hits(dot, {20, 26}));
        QVERIFY(!hits(dot, {20, 28}));
    }

    void meaningfulMarks_data() {
        QTest::addColumn<Annotation>("annotation");
        QTest::addColumn<bool>("meaningful");
        // The length has to be more than 3, so exactly 3 is still dropped.
        QTest::newRow("arrow of 3") << mark(Tool::arrow, {{0, 0}, {3, 0}}) << false;
        QTest::newRow("arrow just over 3") << mark(Tool::arrow, {{0, 0}, {3.01, 0}}) << true;
        QTest::newRow("line with one point") << mark(Tool::line, {{0, 0}}) << false;
        QTest::newRow("marker with one point") << mark(Tool::marker, {{0, 0}}) << false;
        // A counter needs only its one point, where a line or a marker needs a second.
        QTest::newRow("counter") << mark(Tool::counter, {{0, 0}}) << true;
        Annotation text = mark(Tool::text, {{0, 0}});
        QTest::newRow("empty text") << text << false;
        // The row above holds its own copy, so changing the text here does not alter it.
        text.text = " ";
        QTest::newRow("a space is not trimmed here") << text << true;
    }
    void meaningfulMarks() {
        QFETCH(Annotation, annotation);
        QFETCH(bool, meaningful);
        QCOMPARE(::isMeaningful(annotation), meaningful);
    }

    void counterLabelBox() {
        Annotation counter = mark(Tool::counter, {{100, 100}});
        counter.fontSize = 18;
        QCOMPARE(badgeRadius(counter), 12.9);
        const QRectF box = labelRect(counter);
        // The side is twice the radius plus 3: 2 x 15.9 = 31.8. The right edge is therefore at
        // 115.9, between the two points tested below.
        QCOMPARE(box.size(), QSizeF(31.8, 31.8));
        QCOMPARE(box.center(), QPointF(100, 100));
        QVERIFY(hits(counter, {115.8, 100}));
        QVERIFY(!hits(counter, {115.95, 100}));
    }

    // The label box comes from measuring the text in the font that draws it.
    void textBoxIsTheMeasuredTextOutset() {
        Annotation text = mark(Tool::text, {{10, 20}});
        text.text = QStringLiteral("Hello, world");
        text.fontSize = 24;
        // Measured here and not written as a number, because the size depends on the fonts of the
        // machine.
        const QSizeF measured = measureText(text.text, textMarkFont(24));
        // Guards the comparison below, which would also pass if both sides measured next to
        // nothing.
        QVERIFY(measured.width() > 24 * 4);
        // The box starts 4 left of the mark's point and 3 above it.
        QCOMPARE(labelRect(text), QRectF(6, 17, measured.width() + 12, measured.height() + 8));
        QCOMPARE(boundingRect(text), labelRect(text));
        text.text += QStringLiteral(" again");
        QVERIFY(labelRect(text).width() > measured.width() + 12);
    }

    void boundingRectPadsByTool_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<double>("pad");
        QTest::newRow("arrow") << int(Tool::arrow) << 18.0;
        QTest::newRow("marker") << int(Tool::marker) << 12.0;
        QTest::newRow("pen") << int(Tool::pen) << 8.0;
        QTest::newRow("blur") << int(Tool::blur) << 8.0;
    }
    void boundingRectPadsByTool() {
        QFETCH(int, tool);
        QFETCH(double, pad);
        // The extremes come from different points: least x from the first, least y and greatest x
        // from the second, greatest y from the third. With the pen's pad of 8 the box is (2, 12)
        // with size 36 x 46.
        const Annotation a = mark(Tool(tool), {{10, 40}, {30, 20}, {20, 50}});
        QCOMPARE(boundingRect(a), QRectF(10 - pad, 20 - pad, 20 + 2 * pad, 30 + 2 * pad));
    }

    void arrowHead_data() {
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("headLength");
        // The shorter of the two lengths is used: 4 x 4 = 16 against 0.6 x 100 = 60 here, and 12
        // against 16 in the next row.
        QTest::newRow("long arrow: 4 x width") << 100.0 << 16.0;
        QTest::newRow("short arrow: 0.6 x length") << 20.0 << 12.0;
    }
    void arrowHead() {
        QFETCH(double, length);
        QFETCH(double, headLength);
        const auto g = arrowGeometry(mark(Tool::arrow, {{0, 0}, {length, 0}}, 4));
        // Stops the test when there is no geometry, before the lines below read through it.
        QVERIFY(g);
        // For the long arrow the corners are at x = 84, 8.8 to either side. Left is the positive y
        // side, which is down on a screen.
        QCOMPARE(g->leftCorner, QPointF(length - headLength, 0.55 * headLength));
        QCOMPARE(g->rightCorner, QPointF(length - headLength, -0.55 * headLength));
        // The shaft runs 2 past the head's base, to 86 for the long arrow, so the two overlap.
        QCOMPARE(g->shaftEnd, QPointF(length - headLength + 2, 0));
    }

    void arrowOfLengthOneHasNoGeometry() {
        // The length must exceed 1. This limit is lower than the 3 of a meaningful arrow, so a
        // short arrow can have a shape and still not be worth keeping.
        QVERIFY(!arrowGeometry(mark(Tool::arrow, {{0, 0}, {1, 0}})));
        QVERIFY(!arrowGeometry(mark(Tool::arrow, {{0, 0}})));
        QVERIFY(arrowGeometry(mark(Tool::arrow, {{0, 0}, {1.01, 0}})));
    }
};

// Makes the application object before the tests run; measuring text in a font needs one.
QTEST_MAIN(TestGeometry)
#include "test_geometry.moc"
