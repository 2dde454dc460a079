// SPDX-License-Identifier: GPL-3.0-or-later
#include "SyntheticPage.h"

#include "scroll/FrameSignature.h"
#include "scroll/PageMove.h"
#include "scroll/TakeOverJudge.h"

#include <QTest>

namespace {

// One move of the page between two kept frames, as the session sees it.
struct Move {
    int clicks = 0;
    int rows = 0;
    PageMove move = PageMove::down;
    // Learnt before this move.
    double rowsPerClick = 0;
};

} // namespace

Q_DECLARE_METATYPE(Move)
Q_DECLARE_METATYPE(PageMove)

class TestTakeOverJudge final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void judgesTheLastMove_data() {
        // The program's moves first, all of which must pass, then the move judged.
        QTest::addColumn<QList<Move>>("before");
        QTest::addColumn<Move>("last");
        QTest::addColumn<bool>("user");
        const Move learn{1, 72, PageMove::down, 0};
        const Move step{3, 216, PageMove::down, 72};
        QTest::newRow("the first step teaches the distance") << QList<Move>{} << learn << false;
        QTest::newRow("normal steps") << QList<Move>{learn, step} << step << false;
        QTest::newRow("a step cut short by the page end")
            << QList<Move>{learn, step} << Move{3, 40, PageMove::down, 72} << false;
        // Text lines of 24 rows, 12 clicks a step. The page was still on its
        // way when the frame was taken; the next frame has the rest as well.
        QTest::newRow("smooth scrolling still arriving")
            << QList<Move>{{1, 24, PageMove::down, 0}, {12, 150, PageMove::down, 24}}
            << Move{12, 400, PageMove::down, 24} << false;
        QTest::newRow("smooth scrolling arriving with nothing posted")
            << QList<Move>{learn, {3, 150, PageMove::down, 72}} << Move{0, 60, PageMove::down, 72}
            << false;
        QTest::newRow("one click more than posted is within the tolerance")
            << QList<Move>{{1, 24, PageMove::down, 0}} << Move{12, 312, PageMove::down, 24}
            << false;
        QTest::newRow("user scrolled back up")
            << QList<Move>{learn, step} << Move{3, 100, PageMove::up, 72} << true;
        QTest::newRow("user scrolled back up before the distance was known")
            << QList<Move>{} << Move{1, 50, PageMove::up, 0} << true;
        QTest::newRow("user scrolled while the program waited")
            << QList<Move>{learn, step} << Move{0, 150, PageMove::down, 72} << true;
        QTest::newRow("user scrolled far down")
            << QList<Move>{learn, step} << Move{3, 360, PageMove::down, 72} << true;
        QTest::newRow("user scrolled beyond the matcher's reach")
            << QList<Move>{learn, step} << Move{3, 300, PageMove::unmatched, 72} << true;
        // A user's turn of the wheel that passed for the program's taught the
        // planner a click of 100 rows; the next turn is still caught.
        QTest::newRow("user scrolled after a turn that passed")
            << QList<Move>{learn, step, {3, 300, PageMove::down, 72}}
            << Move{3, 400, PageMove::down, 100} << true;
        QTest::newRow("more than the smooth remainder and the clicks")
            << QList<Move>{{1, 24, PageMove::down, 0}, {12, 150, PageMove::down, 24}}
            << Move{12, 560, PageMove::down, 24} << true;
    }

    void judgesTheLastMove() {
        QFETCH(QList<Move>, before);
        QFETCH(Move, last);
        QFETCH(bool, user);
        TakeOverJudge judge;
        for (const Move& move : before)
            QVERIFY(!judge.userMoved(move.clicks, move.rows, move.move, move.rowsPerClick));
        QCOMPARE(judge.userMoved(last.clicks, last.rows, last.move, last.rowsPerClick), user);
    }

    void tellsWhichWayThePageWent_data() {
        QTest::addColumn<int>("sectionHeight");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<PageMove>("move");
        QTest::newRow("down a step") << 0 << 300 << 560 << PageMove::down;
        QTest::newRow("down a little") << 0 << 300 << 340 << PageMove::down;
        QTest::newRow("down to the edge of the reach") << 0 << 300 << 700 << PageMove::down;
        QTest::newRow("up a step") << 0 << 600 << 340 << PageMove::up;
        QTest::newRow("up a little") << 0 << 600 << 560 << PageMove::up;
        QTest::newRow("down a frame and more") << 0 << 300 << 800 << PageMove::unmatched;
        QTest::newRow("down far") << 0 << 300 << 1500 << PageMove::unmatched;
        // Equal cards 120 rows apart look the same half a card up or down, and
        // match again a whole card further: the program's own move is assumed.
        QTest::newRow("equal cards, up half a card") << 120 << 600 << 540 << PageMove::down;
        QTest::newRow("equal cards, down far") << 120 << 300 << 1000 << PageMove::down;
    }

    void tellsWhichWayThePageWent() {
        QFETCH(int, sectionHeight);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(PageMove, move);
        const SyntheticPage page({.width = 360,
                                  .contentHeight = 2600,
                                  .headerHeight = 44,
                                  .sectionHeight = sectionHeight,
                                  .titlesDiffer = false,
                                  .seed = 3});
        const FrameSignature previous = makeSignature(page.frame(480, from));
        const FrameSignature current = makeSignature(page.frame(480, to));
        const int shift = findShift(previous, current);
        QVERIFY(shift >= 2); // the matcher names a move down whatever happened
        QCOMPARE(pageMove(previous, current, shift), move);
    }
};

QTEST_GUILESS_MAIN(TestTakeOverJudge)
#include "test_take_over_judge.moc"
