// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/EditorFixture.h"

#include <QTest>

namespace {
// Exercises the life of marks in the editor: drawing, picking, moving, restyling, deleting and
// undoing them. The tests act through an EditorFixture by mouse, by key or by direct calls on its
// view, then read back the mark list and the undo and redo stacks. The undo stack keeps whole
// lists as they were before each change, so many tests come down to counting entries: one gesture
// must add one, however many events it has. The helper here returns the numbers of the counter
// marks in list order and skips other tools.
QList<qint64> counterNumbers(const QList<Annotation>& marks) {
    QList<qint64> numbers;
    for (const Annotation& a : marks)
        if (a.tool == Tool::counter)
            numbers << a.number;
    return numbers;
}
} // namespace

// Every test builds its own fixture, so marks, history and the chosen tool never carry over from
// one to the next.
class TestEditorMarks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void arrowClickLeavesNothingAndShowsTheCursor() {
        EditorFixture e;
        e.view.selectTool(Tool::arrow);
        e.mouse.press({300, 300});
        QVERIFY(e.view.isCursorHidden());
        e.mouse.release({300, 300});
        QVERIFY(!e.view.isCursorHidden());
        QVERIFY(e.view.annotations().isEmpty());
        // An arrow with no length is dropped without a snapshot. Otherwise the next undo would
        // appear to do nothing.
        QVERIFY(e.view.marks().history().isEmpty());
    }

    void penClickLeavesADotAndOneSnapshot() {
        EditorFixture e;
        e.view.selectTool(Tool::pen);
        e.mouse.click({300, 300});
        QCOMPARE(e.view.annotations().size(), 1);
        // The dot is kept as a stroke of two equal points, unlike the arrow above, which vanishes
        // when it has no length.
        QCOMPARE(e.view.annotations()[0].points, (QList<QPointF>{{300, 300}, {300, 300}}));
        QCOMPARE(e.view.marks().history().size(), 1);
        QVERIFY(!e.view.isCursorHidden()); // the pen never hides it
    }

    void counterBadgeFollowsThePointerUntilRelease() {
        EditorFixture e;
        e.draw(Tool::counter, {200, 200}, {250, 260});
        // A badge has a single point, and it is where the button was released, not the press at
        // (200, 200).
        QCOMPARE(e.view.annotations()[0].points, (QList<QPointF>{{250, 260}}));
        QCOMPARE(e.view.annotations()[0].number, 1);
        QCOMPARE(e.view.annotations()[0].fontSize, 18.0);
    }

    void nextCounterFollowsTheHighestPresent_data() {
        QTest::addColumn<int>("deleted");
        QTest::addColumn<qint64>("next");
        // The next number is one above the highest left, not the count plus one. Without 2, badges
        // 1 and 3 remain and give 4, where counting would repeat 3. Without 3, the highest is 2,
        // so 3 is used again.
        QTest::newRow("2 deleted") << 2 << qint64(4);
        QTest::newRow("3 deleted") << 3 << qint64(3);
    }
    void nextCounterFollowsTheHighestPresent() {
        QFETCH(int, deleted);
        QFETCH(qint64, next);
        EditorFixture e;
        e.view.selectTool(Tool::counter);
        for (int i = 0; i < 3; ++i)
            e.mouse.click({200.0 + 60 * i, 200});
        QCOMPARE(counterNumbers(e.view.annotations()), (QList<qint64>{1, 2, 3}));
        // Badge n was placed at x = 200 + 60 * (n - 1), so this hits 260 for badge 2 and 320 for
        // badge 3. Although the counter tool is active, a click on an existing badge selects it
        // instead of adding another.
        e.mouse.click({200.0 + 60 * (deleted - 1), 200}); // select it
        QTest::keyClick(&e.view, Qt::Key_Delete);
        // Empty ground, well away from the row of badges, so this click adds a new one.
        e.mouse.click({200, 400});
        QCOMPARE(counterNumbers(e.view.annotations()).last(), next);
        QTest::keyClick(&e.view, Qt::Key_Z, Qt::ControlModifier); // the new badge
        QTest::keyClick(&e.view, Qt::Key_Z, Qt::ControlModifier); // the deletion
        QCOMPARE(counterNumbers(e.view.annotations()), (QList<qint64>{1, 2, 3}));
    }

    void historyHoldsWholeListsAndANewMarkEmptiesRedo() {
        EditorFixture e;
        e.draw(Tool::arrow, {150, 150}, {300, 200});
        e.draw(Tool::line, {150, 350}, {300, 380});
        const QList<Annotation> both = e.view.annotations();
        QCOMPARE(e.view.marks().history().size(), 2);
        // Each entry is the list before a change: empty before the arrow, the arrow alone before
        // the line.
        QVERIFY(e.view.marks().history()[0].isEmpty());
        QCOMPARE(e.view.marks().history()[1], both.mid(0, 1));
        e.view.undo();
        QCOMPARE(e.view.annotations(), both.mid(0, 1));
        // Undo moves the list it leaves, with both marks, onto the redo stack, from where redo
        // brings it back whole.
        QCOMPARE(e.view.marks().future(), QList<QList<Annotation>>{both});
        e.view.redo();
        QCOMPARE(e.view.annotations(), both);
        e.view.undo();
        // Drawn while the redo stack holds an entry. The new mark starts another course, so the
        // undone line can no longer be redone.
        e.draw(Tool::rectangle, {400, 150}, {500, 250});
        QVERIFY(e.view.marks().future().isEmpty());
    }

    void undoRestoresColoursPointsAndTexts() {
        EditorFixture e;
        e.draw(Tool::pen, {150, 150}, {250, 250});
        e.typeText({300, 300}, QStringLiteral("note"));
        e.mouse.click({550, 450}); // commits the text
        const QList<Annotation> before = e.view.annotations();
        // (200, 200) lies on the pen's diagonal from (150, 150) to (250, 250), so the press picks
        // up the stroke and the drag moves it by (20, 30).
        e.mouse.press({200, 200});
        e.mouse.moveTo({220, 230});
        e.mouse.release({220, 230});
        e.view.applyColor(Qt::green);
        QVERIFY(e.view.annotations() != before);
        // Two steps back, one for the colour and one for the move. Comparing whole lists also
        // shows that the text mark came through untouched.
        e.view.undo();
        e.view.undo();
        QCOMPARE(e.view.annotations(), before);
    }

    void laterMarkIsPickedWhereMarksOverlap() {
        EditorFixture e;
        e.draw(Tool::line, {150, 300}, {450, 300});
        e.draw(Tool::line, {300, 150}, {300, 450});
        // The lines cross exactly here. The click picks the one drawn later, index 1, though the
        // line tool is still active.
        e.mouse.click({300, 300});
        QCOMPARE(e.view.selectedIndex(), 1);
    }

    void movingPushesOneSnapshotOnTheFirstDragEvent() {
        EditorFixture e;
        e.draw(Tool::rectangle, {200, 200}, {300, 300});
        const int snapshots = int(e.view.marks().history().size());
        // On the rectangle's left edge at x = 200, so the press grabs the mark itself.
        e.mouse.press({200, 250});
        QCOMPARE(e.view.marks().history().size(), snapshots); // a press alone changes nothing
        // Five move events of 10 points each belong to one gesture: the first pushes the snapshot
        // and the other four must not.
        for (int i = 1; i <= 5; ++i)
            e.mouse.moveTo({200.0 + 10 * i, 250});
        e.mouse.release({250, 250});
        QCOMPARE(e.view.marks().history().size(), snapshots + 1);
        // Both corners move by the full 50 points in x and keep their y, so the size is unchanged.
        QCOMPARE(e.view.annotations()[0].points, (QList<QPointF>{{250, 200}, {350, 300}}));
        QCOMPARE(e.view.selectedIndex(), 0);
    }

    void moveStopsWritingWhenAKeyChangesTheListMidDrag() {
        EditorFixture e;
        e.draw(Tool::rectangle, {200, 200}, {300, 300});
        e.draw(Tool::rectangle, {350, 200}, {450, 300});
        e.mouse.press({350, 250});
        e.mouse.moveTo({360, 250});
        // Sent while the button is still down, so the list changes under a running drag.
        QTest::keyClick(&e.view, Qt::Key_Z, Qt::ControlModifier); // undoes the move's snapshot
        QTest::keyClick(&e.view, Qt::Key_Z, Qt::ControlModifier); // and the second rectangle
        const QList<Annotation> afterUndo = e.view.annotations();
        // The drag began on index 1, but after two undos only index 0 is left. Further moves must
        // neither write to the missing entry nor bring the rectangle back.
        e.mouse.moveTo({400, 260});
        e.mouse.release({400, 260});
        QCOMPARE(e.view.annotations(), afterUndo);
        QCOMPARE(afterUndo.size(), 1);
    }

    void deleteWithNothingSelectedIsConsumed() {
        EditorFixture e;
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        // The handler returns true when it has taken the key. Delete counts as taken even when
        // there is nothing to delete.
        QVERIFY(e.view.handleKeyEvent(&event));
        QVERIFY(e.view.annotations().isEmpty());
    }

    void redoWithCtrlShiftZ() {
        EditorFixture e;
        e.draw(Tool::line, {150, 150}, {300, 200});
        QTest::keyClick(&e.view, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(e.view.annotations().isEmpty());
        QTest::keyClick(&e.view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(e.view.annotations().size(), 1);
        QTest::keyClick(&e.view, Qt::Key_Z,
                        Qt::ControlModifier | Qt::AltModifier); // Alt is ignored
        QVERIFY(e.view.annotations().isEmpty());
    }

    // Ctrl+Z is the key the layout labels Z, wherever it sits; on a layout
    // without Latin letters, the key at Z's place on a US keyboard. X11
    // keycodes: 25 is where W sits on a US keyboard, 52 where Z sits.
    void undoGoesByTheLetterOnTheKey_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<quint32>("keycode");
        QTest::addColumn<bool>("undoes");
        QTest::newRow("US") << int(Qt::Key_Z) << 52u << true;
        QTest::newRow("French, the key labelled Z") << int(Qt::Key_Z) << 25u << true;
        // A Latin letter on the key outranks its position: W stays W at Z's place and does not
        // undo.
        QTest::newRow("French, W at Z's US place") << int(Qt::Key_W) << 52u << false;
        // For such letters Qt's key value is the Unicode code, here 0x42f. It is not Latin, so the
        // keycode decides, and 52 is Z's place.
        QTest::newRow("Russian, ya at Z's US place") << 0x42f << 52u << true;
        QTest::newRow("Russian, tse at W's US place") << 0x426 << 25u << false;
        // A virtual keyboard with a keymap of its own puts Z anywhere.
        QTest::newRow("virtual keyboard") << int(Qt::Key_Z) << 200u << true;
        // With a keycode of 0 there is no position to go by, so the letter must be enough.
        QTest::newRow("no scan code") << int(Qt::Key_Z) << 0u << true;
    }

    void undoGoesByTheLetterOnTheKey() {
        QFETCH(int, qtKey);
        QFETCH(quint32, keycode);
        QFETCH(bool, undoes);
        EditorFixture e;
        e.draw(Tool::line, {150, 150}, {300, 200});
        // Built by hand because QTest::keyClick has no parameter for the native scan code, which
        // is where the keycode goes.
        QKeyEvent event(QEvent::KeyPress, qtKey, Qt::ControlModifier, keycode, 0, 0);
        QCOMPARE(e.view.handleKeyEvent(&event), undoes);
        QCOMPARE(e.view.annotations().isEmpty(), undoes);
    }

    void anyKeyShowsAHiddenCursor() {
        EditorFixture e;
        e.view.selectTool(Tool::rectangle);
        e.mouse.press({200, 200});
        QVERIFY(e.view.isCursorHidden());
        // Arrives during the drag, when the cursor would otherwise stay hidden until the release.
        QTest::keyClick(&e.view, Qt::Key_Q);
        QVERIFY(!e.view.isCursorHidden());
        e.mouse.release({300, 300});
    }

    void styleChangesReachTheSelectedMarkInOneSnapshotPerGesture() {
        EditorFixture e;
        e.draw(Tool::pen, {150, 150}, {250, 250});
        const int snapshots = int(e.view.marks().history().size());
        // Opens a gesture. The first size applied after it pushes a snapshot and later ones share
        // it, so going to 10 and then 6 costs one entry.
        e.view.beginStyleGesture();
        e.view.applySizeValue(10);
        e.view.applySizeValue(6);
        QCOMPARE(e.view.marks().history().size(), snapshots + 1);
        QCOMPARE(e.view.annotations()[0].width, 6.0);
        e.view.beginStyleGesture();
        e.view.applySizeValue(8);
        QCOMPARE(e.view.marks().history().size(), snapshots + 2);
        // The first undo goes from 8 back to 6 and the second to the original 4. The passing value
        // of 10 was never a step of its own.
        e.view.undo();
        e.view.undo();
        QCOMPARE(e.view.annotations()[0].width, 4.0);
    }

    void sizeValueOfATextMarkComesFromItsFontSize() {
        EditorFixture e;
        Annotation text;
        text.tool = Tool::text;
        text.text = QStringLiteral("hi");
        text.points = {{300, 300}};
        text.fontSize = 18;
        e.view.setAnnotations({text});
        e.mouse.click({306, 308});
        QCOMPARE(e.view.selectedIndex(), 0);
        // Text is sized by font, so the value is derived from it: 18 reads as 4, and setting 7
        // below gives 24. Both pairs fit a font size of 10 plus twice the value.
        QCOMPARE(e.view.currentSizeValue(), 4.0);
        e.view.beginStyleGesture();
        e.view.applySizeValue(7);
        QCOMPARE(e.view.annotations()[0].fontSize, 24.0);
        // The value is also kept as the current line width, not just written into the selected
        // mark.
        QCOMPARE(e.view.marks().lineWidth, 7.0);
    }
};

QTEST_MAIN(TestEditorMarks)
#include "test_editor_marks.moc"
