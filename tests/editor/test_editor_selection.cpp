// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorView.h"
#include "support/MouseDriver.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Checks how presses and drags create, drop, resize and move the selection, and how the toolbar,
// the cursor, scroll capture and Escape respond. Each test builds an Editor, a view over a flat
// screen image with a mouse driver aimed at it, and starts from a known rectangle through
// setSelection or drags one out. Several read the selection between press, move and release,
// because what a drag shows on the way may still be dropped or reverted when the button goes up.
QImage screen(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 180, 160));
    return image;
}

// The size is in points and the image in pixels, so 800 by 600 at scale 2 would get a 1600 by 1200
// screen. Keep view declared before mouse: members are constructed in that order, and mouse is
// given the address of view.
struct Editor {
    explicit Editor(QSizeF size = {800, 600}, double scale = 1)
        : view(size, screen((size * scale).toSize()), scale), mouse(&view) {}
    EditorView view;
    MouseDriver mouse;
};

// Serves mostly to make the mark list non-empty. Its point (400, 300) lies outside the selection
// used in these tests, so the cursor test gives it another one.
Annotation someMark() {
    Annotation a;
    a.tool = Tool::counter;
    a.points = {{400, 300}};
    a.number = 1;
    return a;
}

} // namespace

class TestEditorSelection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clickLeavesNoSelection() {
        Editor e;
        e.mouse.click({100, 100});
        QVERIFY(!e.view.selection());
        QVERIFY(!e.view.isSelecting());
        QVERIFY(!e.view.isToolbarShown());
    }

    void thinDragIsShownThenDropped() {
        Editor e;
        e.mouse.press({100, 100});
        e.mouse.moveTo({103, 300});
        // While the button is down even a rectangle 3 points wide is shown as it is; only the
        // release judges it too thin and drops it.
        QCOMPARE(e.view.selection(), QRectF(100, 100, 3, 200));
        QVERIFY(e.view.isSelecting());
        e.mouse.release({103, 300});
        QVERIFY(!e.view.selection());
    }

    void dragOutShowsTheToolbar() {
        Editor e;
        // Dragged up and to the left, yet the rectangle comes out with its top left at (100, 50)
        // and a positive size.
        e.mouse.drag({300, 200}, {100, 50});
        QCOMPARE(e.view.selection(), QRectF(100, 50, 200, 150));
        QVERIFY(e.view.isToolbarShown());
    }

    void dragPastTheScreenEdgeStopsAtTheEdge() {
        Editor e;
        e.mouse.drag({700, 500}, {950, 900});
        QCOMPARE(e.view.selection(), QRectF(700, 500, 100, 100));
        // Here the press itself is off screen. It counts as (20, 0) and the end as (0, 80), which
        // gives 20 by 80 from the corner.
        e.mouse.drag({20, -30}, {-40, 80});
        QCOMPARE(e.view.selection(), QRectF(0, 0, 20, 80));
    }

    // Which drag a press starts around the selection (100, 100, 200, 100).
    void pressStartsTheRightDrag_data() {
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QString>("drag");
        QTest::addColumn<int>("edges");
        // The band along the border takes a press 4 points off the edge as a move. At 6 outside,
        // the press misses it and starts a new selection.
        QTest::newRow("4 outside the left edge") << QPointF(96, 120) << "move" << 0;
        QTest::newRow("6 outside the left edge") << QPointF(94, 120) << "select" << 0;
        QTest::newRow("4 inside the bottom edge") << QPointF(150, 196) << "move" << 0;
        QTest::newRow("near the corner, also in the band")
            << QPointF(92, 92) << "resize" << int(Edge::left | Edge::top);
        QTest::newRow("9 from the corner on both axes")
            << QPointF(308.9, 208.9) << "resize" << int(Edge::right | Edge::bottom);
        // Only 3 points inside the top edge and so within the border band too, but the handle wins
        // over the band.
        QTest::newRow("top side handle") << QPointF(200, 103) << "resize" << int(Edge::top);
        QTest::newRow("right side handle") << QPointF(300, 150) << "resize" << int(Edge::right);
    }
    void pressStartsTheRightDrag() {
        QFETCH(QPointF, press);
        QFETCH(QString, drag);
        QFETCH(int, edges);
        Editor e;
        e.view.setSelection(QRectF(100, 100, 200, 100));
        e.mouse.press(press);
        // Resizing has no flag of its own here: it shows as both flags false and edges other than
        // 0.
        QCOMPARE(e.view.isMovingSelection(), drag == "move");
        QCOMPARE(e.view.isSelecting(), drag == "select");
        QCOMPARE(int(e.view.resizeEdges()), edges);
    }

    void pressOutsideWithMarksDoesNothing() {
        Editor e;
        e.view.setSelection(QRectF(100, 100, 200, 100));
        e.view.showToolbar();
        e.view.setAnnotations({someMark()});
        // The mark in the list is what sets this apart from the next test: with it, a press
        // outside neither starts over nor hides the toolbar.
        e.mouse.drag({500, 400}, {600, 500});
        QCOMPARE(e.view.selection(), QRectF(100, 100, 200, 100));
        QVERIFY(e.view.isToolbarShown());
    }

    void pressOutsideWithoutMarksStartsOverAndHidesTheToolbar() {
        Editor e;
        e.view.setSelection(QRectF(100, 100, 200, 100));
        e.view.showToolbar();
        e.mouse.press({500, 400});
        QVERIFY(e.view.isSelecting());
        QVERIFY(!e.view.isToolbarShown());
        // Already at the press, before any movement, the old rectangle is replaced by an empty one
        // under the pointer.
        QCOMPARE(e.view.selection(), QRectF(500, 400, 0, 0));
    }

    void draggingTheLeftHandlePastTheRightTurnsTheSelectionOver() {
        Editor e;
        e.view.setSelection(QRectF(100, 100, 200, 100));
        e.mouse.press({100, 150});
        // The right edge stays at 300 while the dragged one goes to 350, so the two swap roles and
        // the result runs from 300 to 350.
        e.mouse.moveTo({350, 150});
        QCOMPARE(e.view.selection(), QRectF(300, 100, 50, 100));
        e.mouse.moveTo({360, 150}); // the same edge keeps following the pointer
        QCOMPARE(e.view.selection(), QRectF(300, 100, 60, 100));
        e.mouse.release({360, 150});
        QCOMPARE(e.view.selection(), QRectF(300, 100, 60, 100));
    }

    void resizeBelowFourPointsReverts() {
        Editor e;
        e.view.setSelection(QRectF(100, 100, 200, 100));
        e.mouse.press({300, 150});
        e.mouse.moveTo({103, 150});
        QCOMPARE(e.view.selection()->width(), 3.0);
        e.mouse.release({103, 150});
        // A new selection that is too thin is dropped, but a resize falls back to the rectangle it
        // started from.
        QCOMPARE(e.view.selection(), QRectF(100, 100, 200, 100));
    }

    void movingStopsAtTheEdgeWithoutChangingSize() {
        Editor e;
        e.view.setSelection(QRectF(100, 100, 200, 100));
        e.mouse.press({96, 120});
        // The shift from the press is (700, -50), which would put the left edge at 800. It stops
        // at 600, the screen's 800 less the width of 200, while y still moves freely to 50.
        e.mouse.moveTo({796, 70});
        QCOMPARE(e.view.selection(), QRectF(600, 50, 200, 100));
        e.mouse.moveTo({-300, -300});
        QCOMPARE(e.view.selection(),
                 QRectF(4, 0, 200, 100)); // the pointer stops at 0, 96 left of the anchor
        e.mouse.release({-300, -300});
        QVERIFY(!e.view.isMovingSelection());
    }

    void scrollHandOff_data() {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QRect>("handedOver"); // null: beeps and stays
        // Both sides must reach 20 points: a height of 300 does not make up for a width of 19.
        QTest::newRow("19 wide") << QPointF(10, 10) << QPointF(29, 310) << QRect();
        QTest::newRow("20 x 20") << QPointF(10, 10) << QPointF(30, 30) << QRect(10, 10, 20, 20);
        // The limit applies after rounding outward: 10.5 to 29.5 is 19 wide but becomes 10 to 30,
        // which passes.
        QTest::newRow("19 wide rounded outward to 20")
            << QPointF(10.5, 10) << QPointF(29.5, 310) << QRect(10, 10, 20, 300);
        // At 2 points wide the drag leaves no selection at all, so there is nothing to hand over.
        QTest::newRow("too small to be a selection")
            << QPointF(10, 10) << QPointF(12, 300) << QRect();
    }
    void scrollHandOff() {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(QRect, handedOver);
        Editor e;
        e.view.startsScrollOnSelect = true;
        QList<QRect> requests;
        e.view.onScrollCapture = [&](QRect r) { requests << r; };
        e.mouse.drag(from, to);
        // Comparing the whole list of calls also catches a capture that is requested twice for one
        // drag.
        QCOMPARE(requests, handedOver.isNull() ? QList<QRect>{} : QList<QRect>{handedOver});
        QVERIFY(!e.view.isToolbarShown());
    }

    void scrollRequestWithoutSelectionDoesNothing() {
        Editor e;
        int calls = 0;
        e.view.onScrollCapture = [&](QRect) { ++calls; };
        e.view.requestScrollCapture();
        QCOMPARE(calls, 0);
    }

    void cursorFollowsWhatIsUnderThePointer_data() {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("cursor");
        QTest::newRow("side handle") << QPointF(100, 150) << int(Qt::SizeHorCursor);
        QTest::newRow("top handle") << QPointF(200, 100) << int(Qt::SizeVerCursor);
        QTest::newRow("corner handle") << QPointF(300, 200) << int(Qt::CrossCursor);
        // Just as far inside the top edge as the handle row of the press test, but 50 points along
        // from the handle, so the band decides and the hand shows.
        QTest::newRow("border band") << QPointF(150, 103) << int(Qt::OpenHandCursor);
        QTest::newRow("over a mark") << QPointF(250, 150) << int(Qt::OpenHandCursor);
        QTest::newRow("empty inside") << QPointF(150, 150) << int(Qt::CrossCursor);
    }
    void cursorFollowsWhatIsUnderThePointer() {
        QFETCH(QPointF, point);
        QFETCH(int, cursor);
        Editor e;
        e.view.setSelection(QRectF(100, 100, 200, 100));
        Annotation mark = someMark();
        mark.points = {{250, 150}};
        e.view.setAnnotations({mark});
        // Moves with no button pressed, so the shape comes from hovering alone.
        e.mouse.moveTo(point);
        QCOMPARE(int(e.view.cursor().shape()), cursor);
    }

    void escapeFinishes() {
        Editor e;
        int finished = 0;
        e.view.onFinish = [&] { ++finished; };
        QTest::keyClick(&e.view, Qt::Key_Escape);
        // Pressed with nothing selected and no drag running, a single Escape must report the end
        // exactly once.
        QCOMPARE(finished, 1);
    }
};

QTEST_MAIN(TestEditorSelection)
#include "test_editor_selection.moc"
