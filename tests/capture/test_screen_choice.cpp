// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/ScreenChoice.h"

#include <QTest>

// Qt Test keeps column values in QVariant, so the type has to be known to the meta-type system
// before `addColumn` and QFETCH can use it.
Q_DECLARE_METATYPE(std::optional<int>)

class TestScreenChoice final : public QObject {
    Q_OBJECT

    // Two screens side by side and a third that overlaps the first.
    static QList<QRect> desk() {
        // The first frame covers x 0 to 799 and the second starts at 800, with no gap. The third
        // covers x 400 to 1199 and y 300 to 899, so it also overlaps the lower left part of the
        // second.
        return {QRect(0, 0, 800, 600), QRect(800, 0, 640, 480), QRect(400, 300, 800, 600)};
    }

private Q_SLOTS:
    void picksTheScreenUnderThePointer_data() {
        QTest::addColumn<QList<QRect>>("frames");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<std::optional<int>>("primary");
        QTest::addColumn<std::optional<int>>("expected");

        // Here and in the rows below where the pointer is on a screen, the primary differs from
        // the expected index, so falling back to the primary would fail.
        QTest::newRow("inside first")
            << desk() << QPoint(10, 10) << std::optional<int>(1) << std::optional<int>(0);
        QTest::newRow("inside second")
            << desk() << QPoint(900, 10) << std::optional<int>(0) << std::optional<int>(1);
        // The point lies in frames 0 and 2. Frame 2 is the primary, yet the order of the list
        // decides.
        QTest::newRow("overlap: first listed wins")
            << desk() << QPoint(500, 400) << std::optional<int>(2) << std::optional<int>(0);
        // The second frame ends at y 479 and the first at x 799, which leaves only the third.
        QTest::newRow("only the third")
            << desk() << QPoint(1000, 800) << std::optional<int>(0) << std::optional<int>(2);
        QTest::newRow("left edge belongs to the screen")
            << desk() << QPoint(800, 0) << std::optional<int>(0) << std::optional<int>(1);
        QTest::newRow("right edge does not")
            << QList<QRect>{QRect(0, 0, 800, 600)} << QPoint(800, 10) << std::optional<int>()
            << std::optional<int>(0);
        QTest::newRow("outside: primary")
            << desk() << QPoint(-50, -50) << std::optional<int>(1) << std::optional<int>(1);
        QTest::newRow("outside, no primary: first")
            << desk() << QPoint(5000, 5000) << std::optional<int>() << std::optional<int>(0);
        // Index 7 does not exist in a list of three, so the primary has to be checked against the
        // list before it is used.
        QTest::newRow("primary not listed: first")
            << desk() << QPoint(5000, 5000) << std::optional<int>(7) << std::optional<int>(0);
        QTest::newRow("no screens")
            << QList<QRect>{} << QPoint(0, 0) << std::optional<int>() << std::optional<int>();
    }

    void picksTheScreenThatShowsMostOfAWindow_data() {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<std::optional<int>>("expected");

        QTest::newRow("inside the second") << QRect(900, 10, 100, 100) << std::optional<int>(1);
        // 100 columns fall on the first screen and 200 on the second, so 10000 pixels stand
        // against 20000.
        QTest::newRow("across two: the larger part")
            << QRect(700, 10, 300, 100) << std::optional<int>(1);
        // The window lies wholly in frames 0 and 2, with 10000 pixels in each. A tie goes to the
        // earlier frame.
        QTest::newRow("overlap of two frames: first listed")
            << QRect(450, 350, 100, 100) << std::optional<int>(0);
        // Only a 100 by 100 corner is on the first screen, while all 120000 pixels are on the
        // third.
        QTest::newRow("mostly on the third") << QRect(700, 500, 400, 300) << std::optional<int>(2);
        // Unlike the choice by pointer, this one has no fallback: without any overlap the answer
        // is empty.
        QTest::newRow("off every screen") << QRect(3000, 3000, 10, 10) << std::optional<int>();
    }

    void picksTheScreenThatShowsMostOfAWindow() {
        QFETCH(QRect, window);
        QFETCH(std::optional<int>, expected);
        QCOMPARE(screenIndexHoldingMostOf(window, desk()), expected);
    }

    void picksTheScreenUnderThePointer() {
        QFETCH(QList<QRect>, frames);
        QFETCH(QPoint, pointer);
        QFETCH(std::optional<int>, primary);
        QFETCH(std::optional<int>, expected);
        QCOMPARE(screenIndexUnderPointer(pointer, frames, primary), expected);
    }

    void picksTheDisplayByIdElseTheFirst_data() {
        QTest::addColumn<QList<quint32>>("ids");
        QTest::addColumn<quint32>("wanted");
        QTest::addColumn<int>("expectedIndex");

        QTest::newRow("match") << QList<quint32>{4, 7, 9} << 7u << 1;
        QTest::newRow("no match: first") << QList<quint32>{4, 7, 9} << 3u << 0;
        // Id 0 is matched like any other id. It is found at index 1 and not taken to mean "none",
        // which would give index 0.
        QTest::newRow("display 0 for an unknown screen") << QList<quint32>{4, 0} << 0u << 1;
        QTest::newRow("no displays") << QList<quint32>{} << 0u << -1;
    }

    void picksTheDisplayByIdElseTheFirst() {
        QFETCH(QList<quint32>, ids);
        QFETCH(quint32, wanted);
        QFETCH(int, expectedIndex);
        std::vector<CaptureDisplay> displays;
        for (quint32 id : ids)
            displays.push_back({id, QString::number(id), {}, {}});
        const CaptureDisplay* chosen = displayToCapture(displays, wanted);
        // The result points into `displays`, so subtracting the start of the vector gives its
        // index. This works only while the vector is alive and unchanged. A null result, for an
        // empty list, is recorded as -1.
        QCOMPARE(chosen ? int(chosen - displays.data()) : -1, expectedIndex);
    }
};

// The functions under test get their frames and displays as arguments, so a core application
// without any GUI is enough.
QTEST_GUILESS_MAIN(TestScreenChoice)
#include "test_screen_choice.moc"
