// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/PinSteps.h"

#include <QTest>

// Checks the arithmetic behind a pin's zoom, opacity, label, frame and wheel handling without
// opening a window, so the GUI-less main is enough. Each test reads its rows from the _data slot
// of the same name and makes one call per row. The wheel test is the exception: it feeds a whole
// list of deltas to one object, because what that object keeps between calls is the point.
class TestPinSteps final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void zoomSteps_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("notches");
        QTest::addColumn<int>("to");
        QTest::newRow("one in") << 100 << 1 << 110;
        QTest::newRow("one out") << 100 << -1 << 90;
        // The steps are not even: from 100 they lead over 110, 125 and 150 to 175.
        QTest::newRow("four in") << 100 << 4 << 175;
        QTest::newRow("none") << 150 << 0 << 150;
        QTest::newRow("held at the top") << 500 << 5 << 800;
        QTest::newRow("held at the bottom") << 33 << -3 << 25;
        // A zoom between two steps goes to the next one in the direction of the turn: 140 lies
        // between 125 and 150.
        QTest::newRow("between steps, in") << 140 << 1 << 150;
        QTest::newRow("between steps, out") << 140 << -1 << 125;
        // From above the range, one notch out lands on the top step itself, not on the one below
        // it.
        QTest::newRow("far beyond, back to the last step") << 5000 << -1 << 800;
    }
    void zoomSteps() {
        QFETCH(int, from);
        QFETCH(int, notches);
        QFETCH(int, to);
        QCOMPARE(steppedZoom(from, notches), to);
    }

    void opacitySteps_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("notches");
        QTest::addColumn<int>("to");
        QTest::newRow("one down") << 100 << -1 << 90;
        QTest::newRow("held at the floor") << 40 << -5 << pinOpacityFloor;
        // Opacity moves by tens, so this row holds only while the floor is 30: 30, 40, 50.
        QTest::newRow("back up from the floor") << pinOpacityFloor << 2 << 50;
        QTest::newRow("never more than opaque") << 90 << 3 << 100;
    }
    void opacitySteps() {
        QFETCH(int, from);
        QFETCH(int, notches);
        QFETCH(int, to);
        QCOMPARE(steppedOpacity(from, notches), to);
    }

    void zoomLabels_data() {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("label");
        QTest::newRow("150") << 150 << QStringLiteral("150 %");
        QTest::newRow("25") << 25 << QStringLiteral("25 %");
    }
    void zoomLabels() {
        QFETCH(int, percent);
        QFETCH(QString, label);
        QCOMPARE(zoomLabel(percent), label);
    }

    void zoomedFrames_data() {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<QRectF>("zoomed");
        const QSizeF natural(200, 100);
        QTest::newRow("grows from the top-left")
            << QRectF(0, 0, 200, 100) << 200 << QPointF(0, 0) << QRectF(0, 0, 400, 200);
        // The anchor keeps its relative place in the frame. Here it is the middle, so half of the
        // new 400 by 200 lies before it: 100 - 200 = -100 and 50 - 100 = -50.
        QTest::newRow("grows around the centre")
            << QRectF(0, 0, 200, 100) << 200 << QPointF(100, 50) << QRectF(-100, -50, 400, 200);
        QTest::newRow("shrinks towards the far corner")
            << QRectF(0, 0, 200, 100) << 50 << QPointF(200, 100) << QRectF(100, 50, 100, 50);
        // The percentage is of the natural size, not of the current frame, so 100 turns 400 by 200
        // into 200 by 100.
        QTest::newRow("back to its size from a zoom")
            << QRectF(10, 10, 400, 200) << 100 << QPointF(10, 10) << QRectF(10, 10, 200, 100);
        // The anchor is first pulled to the nearest point of the frame, here (0, 100). The bottom
        // edge stays at 100, and a height of 200 puts the top at -100.
        QTest::newRow("an anchor outside counts as the edge")
            << QRectF(0, 0, 200, 100) << 200 << QPointF(-50, 300) << QRectF(0, -100, 400, 200);
    }
    void zoomedFrames() {
        QFETCH(QRectF, frame);
        QFETCH(int, percent);
        QFETCH(QPointF, anchor);
        QFETCH(QRectF, zoomed);
        QCOMPARE(zoomedFrame(frame, QSizeF(200, 100), percent, anchor), zoomed);
    }

    void wheelNotches_data() {
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<QList<int>>("notches");
        QTest::newRow("a mouse wheel") << QList<int>{120, 120, -120} << QList<int>{1, 1, -1};
        QTest::newRow("two notches at once") << QList<int>{240} << QList<int>{2};
        // Three times 40 makes the 120 of one notch and leaves nothing over, so the fourth delta
        // starts a new sum.
        QTest::newRow("a touchpad adds up") << QList<int>{40, 40, 40, 40} << QList<int>{0, 0, 1, 0};
        // The change of sign drops the 100 collected so far, so -100 and -20 make a full notch.
        // Had it been kept, the sum would end at -20 and give none.
        QTest::newRow("turning back starts afresh")
            << QList<int>{100, -100, -20} << QList<int>{0, 0, -1};
    }
    void wheelNotches() {
        QFETCH(QList<int>, deltas);
        QFETCH(QList<int>, notches);
        WheelNotches wheel;
        QList<int> got;
        for (int delta : deltas)
            got << wheel.add(delta);
        QCOMPARE(got, notches);
    }
};

QTEST_GUILESS_MAIN(TestPinSteps)
#include "test_pin_steps.moc"
