// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/EditorFixture.h"
#include "support/FakeEditorOutputs.h"

#include <QApplication>
#include <QTest>

namespace {
// Only the tool, text, single anchor point and colour are set; the other fields keep the defaults
// of Annotation. The tests double-click at (310, 310), 10 points right of and below the default
// anchor, to hit such a mark, so moving the default breaks them.
Annotation textMark(QString text, QPointF at = {300, 300}) {
    Annotation a;
    a.tool = Tool::text;
    a.text = std::move(text);
    a.points = {at};
    a.color = Qt::red;
    return a;
}
} // namespace

// Each test builds its own EditorFixture, so no marks or history carry over from one to the next.
// A slot ending in _data fills the table for the test of the same name, which then runs once per
// row. Keys sent to textField() test the field's own handling, keys sent to the view test the
// editor's.
class TestEditorText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Trimming belongs to the commit, not to the typing: the open field still shows "  hello  "
    // and the stored mark reads "hello". The anchor stays at the press, (250, 260), and is not
    // moved along by the two leading spaces taken off. The commit adds one history entry and
    // leaves the new mark selected.
    void typedTextIsTrimmedAndAnchoredAtThePress() {
        EditorFixture e;
        e.typeText({250, 260}, QStringLiteral("  hello  "));
        QVERIFY(e.view.textField());
        QCOMPARE(e.view.textField()->text(), QStringLiteral("  hello  "));
        QTest::keyClick(e.view.textField(), Qt::Key_Return);
        QVERIFY(!e.view.textField());
        QCOMPARE(e.view.annotations().size(), 1);
        QCOMPARE(e.view.annotations()[0].text, QStringLiteral("hello"));
        QCOMPARE(e.view.annotations()[0].points, (QList<QPointF>{{250, 260}}));
        QCOMPARE(e.view.marks().history().size(), 1);
        QCOMPARE(e.view.selectedIndex(), 0);
    }

    // Return ends the typing only; it must not reach the editor as "copy link".
    void returnInTheFieldStoresWithoutFinishing_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void returnInTheFieldStoresWithoutFinishing() {
        QFETCH(int, key);
        EditorFixture e;
        FakeEditorOutputs outputs;
        // Recorded outputs make a stray upload visible. Return pressed on the editor itself would
        // both upload and finish, so the test checks for either sign.
        e.view.setOutputs(&outputs);
        int finished = 0;
        e.view.onFinish = [&] { ++finished; };
        e.typeText({250, 260}, QStringLiteral("hello"));
        QTest::keyClick(e.view.textField(), Qt::Key(key));
        QCOMPARE(e.view.annotations().size(), 1);
        QCOMPARE(finished, 0);
        QVERIFY(outputs.uploadedPngs.isEmpty());
    }

    // Here the tool change closes the field. With nothing typed it must add neither a mark nor a
    // history entry, otherwise the next undo would appear to do nothing.
    void emptyFieldClosedByAClickStoresNothing() {
        EditorFixture e;
        e.view.selectTool(Tool::text);
        e.mouse.click({250, 260});
        QVERIFY(e.view.textField());
        // 200 is the width of a field that is still empty. Once there is text the width follows
        // the text, and can then drop below this.
        QCOMPARE(e.view.textField()->width(), 200);
        e.view.selectTool(Tool::pen);
        QVERIFY(!e.view.textField());
        QVERIFY(e.view.annotations().isEmpty());
        QVERIFY(e.view.marks().history().isEmpty());
    }

    void fieldFitsItsTextButNeverNarrowerThanSixty() {
        EditorFixture e;
        e.typeText({250, 260}, QStringLiteral("i"));
        // A single "i" needs far less than 60, so the lower limit decides the width.
        QCOMPARE(e.view.textField()->width(), 60);
        e.view.textField()->insert(QStringLiteral(" and a much longer line of words"));
        // Only a lower bound is checked, because the exact width depends on the font of the
        // machine running the test.
        QVERIFY(e.view.textField()->width() > 200);
    }

    void doubleClickReEditsOnlyText() {
        EditorFixture e;
        // The order fixes the indices used below: the note is 0 and the line is 1. The lambda is
        // called on the spot to build the line inside the list.
        e.view.setAnnotations({textMark(QStringLiteral("note")), [] {
                                   Annotation line;
                                   line.tool = Tool::line;
                                   line.points = {{150, 450}, {450, 450}};
                                   return line;
                               }()});
        // (300, 450) is the middle of the line from (150, 450) to (450, 450). The double-click
        // therefore hits a mark and selects it, but a line has no text to open.
        e.mouse.doubleClick({300, 450});
        QVERIFY(!e.view.textField());
        QCOMPARE(e.view.selectedIndex(), 1);
        e.mouse.doubleClick({310, 310});
        QVERIFY(e.view.textField());
        QCOMPARE(e.view.textField()->text(), QStringLiteral("note"));
        QCOMPARE(e.view.editingIndex(), 0);
        QCOMPARE(e.view.annotationIndexAt({310, 310}), std::nullopt); // hidden while edited
    }

    // What closing a re-edit field leaves behind.
    void reEditOutcomes_data() {
        QTest::addColumn<QString>("typed");   // replaces the text; empty keeps it
        QTest::addColumn<QColor>("recolour"); // invalid: no colour change
        QTest::addColumn<int>("key");         // Return or Escape
        QTest::addColumn<int>("snapshots");
        QTest::addColumn<QString>("text"); // empty: the mark is gone
        QTest::newRow("nothing changed") << "" << QColor() << int(Qt::Key_Return) << 0 << "note";
        // A colour picked while the field is open counts as a change even when the text stays
        // "note", so closing the field must give one history entry.
        QTest::newRow("colour only")
            << "" << QColor(Qt::blue) << int(Qt::Key_Return) << 1 << "note";
        QTest::newRow("new text") << "memo" << QColor() << int(Qt::Key_Return) << 1 << "memo";
        QTest::newRow("escape discards")
            << "memo" << QColor() << int(Qt::Key_Escape) << 0 << "note";
        // Three spaces rather than an empty string, since an empty "typed" means that the text is
        // left alone. They are trimmed to nothing on Return, and a mark without text is removed.
        QTest::newRow("emptied") << "   " << QColor() << int(Qt::Key_Return) << 1 << "";
    }
    void reEditOutcomes() {
        QFETCH(QString, typed);
        QFETCH(QColor, recolour);
        QFETCH(int, key);
        QFETCH(int, snapshots);
        QFETCH(QString, text);
        EditorFixture e;
        const Annotation original = textMark(QStringLiteral("note"));
        e.view.setAnnotations({original});
        e.mouse.doubleClick({310, 310});
        // Text and colour are both changed while the field is still open, so the key that closes
        // it settles them together.
        if (!typed.isEmpty())
            e.view.textField()->setText(typed);
        if (recolour.isValid())
            e.view.applyColor(recolour);
        QTest::keyClick(e.view.textField(), Qt::Key(key));
        QVERIFY(!e.view.textField());
        // setAnnotations adds no history of its own, as the "nothing changed" row with its 0
        // shows. The count is therefore that of the re-edit alone.
        QCOMPARE(e.view.marks().history().size(), snapshots);
        if (text.isEmpty()) {
            QVERIFY(e.view.annotations().isEmpty());
            // Removing the emptied mark is a single step: one undo brings back the whole original,
            // with its text, point and colour.
            e.view.undo();
            QCOMPARE(e.view.annotations(), QList<Annotation>{original});
        } else {
            QCOMPARE(e.view.annotations().size(), 1);
            QCOMPARE(e.view.annotations()[0].text, text);
            QCOMPARE(e.view.annotations()[0].points, original.points);
            // Only the "colour only" row expects blue; in the other rows that reach this line the
            // mark must still be red.
            QCOMPARE(e.view.annotations()[0].color, recolour.isValid() ? recolour : original.color);
        }
    }

    void escapeInTheFieldKeepsTheEditorOpenASecondEscapeCloses() {
        EditorFixture e;
        int finished = 0;
        e.view.onFinish = [&] { ++finished; };
        e.typeText({250, 260}, QStringLiteral("draft"));
        // The first Escape goes to the field and drops the draft. It must not travel on to the
        // editor, where the same key finishes.
        QTest::keyClick(e.view.textField(), Qt::Key_Escape);
        QVERIFY(!e.view.textField());
        QCOMPARE(finished, 0);
        QVERIFY(e.view.annotations().isEmpty());
        QTest::keyClick(&e.view, Qt::Key_Escape);
        QCOMPARE(finished, 1);
    }

    void ctrlZClosesAnEmptyFieldButBelongsToAFieldWithText() {
        EditorFixture e;
        e.draw(Tool::line, {150, 150}, {300, 200});
        // An empty string opens the field and types nothing into it.
        e.typeText({250, 260}, QString());
        QTest::keyClick(e.view.textField(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!e.view.textField());
        QCOMPARE(e.view.annotations().size(), 1); // the editor's history untouched

        e.typeText({250, 260}, QStringLiteral("abc"));
        // With "abc" in the field, the shortcut may not close it or undo the line drawn earlier.
        // What text is left in the field is not checked.
        QTest::keyClick(e.view.textField(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(e.view.textField());
        QCOMPARE(e.view.annotations().size(), 1);
    }

    void sizeChangeRestylesTheOpenField() {
        EditorFixture e;
        e.typeText({250, 260}, QString());
        // The size is changed before anything is typed: the open field takes the 26 pixel font at
        // once, and the text inserted afterwards is stored with that same size.
        e.view.applySizeValue(8);
        QCOMPARE(e.view.textField()->font().pixelSize(), 26);
        QCOMPARE(e.view.textField()->height(), 34);
        e.view.textField()->insert(QStringLiteral("big"));
        QTest::keyClick(e.view.textField(), Qt::Key_Return);
        QCOMPARE(e.view.annotations()[0].fontSize, 26.0);
    }

    void aPressElsewhereStoresTheTextAndOpensTheNext() {
        EditorFixture e;
        e.typeText({200, 200}, QStringLiteral("first"));
        e.mouse.click({400, 400});
        // The count is 1 although two fields have been opened: the press committed "first", and
        // the new field at (400, 400) adds no mark until it is committed itself.
        QCOMPARE(e.view.annotations().size(), 1);
        QVERIFY(e.view.textField());
        QCOMPARE(e.view.textField()->pos(), QPoint(400, 400));
    }

    // Undo from the toolbar while a re-edit field is open swaps the list; the
    // commit must not write into whatever mark now has that index.
    void commitAfterTheListChangedTouchesNothing() {
        EditorFixture e;
        // The line and the text are made through the editor rather than set, so that each has a
        // history step for the undo and redo calls below to move through.
        e.draw(Tool::line, {150, 450}, {450, 450});
        e.typeText({300, 300}, QStringLiteral("note"));
        QTest::keyClick(e.view.textField(), Qt::Key_Return);
        e.mouse.doubleClick({310, 310});
        QCOMPARE(e.view.editingIndex(), 1);
        e.view.undo(); // the text mark is gone; index 1 names nothing
        e.view.undo(); // and now index 0... also gone
        e.view.redo(); // index 0 is the line again
        // The field has stayed open through both undos and the redo. It now holds new text for a
        // mark that is no longer in the list.
        e.view.textField()->setText(QStringLiteral("changed"));
        QTest::keyClick(e.view.textField(), Qt::Key_Return);
        // The commit must neither add "changed" as a new mark nor turn the line at index 0 into
        // text.
        QCOMPARE(e.view.annotations().size(), 1);
        QCOMPARE(e.view.annotations()[0].tool, Tool::line);
    }

    // Deleting the first of two notes and re-editing the second puts it at
    // index 0; an undo brings the first back there. The typing belongs to the
    // second wherever it now sits, and the first is left as it was.
    void commitAfterAnUndoWritesIntoTheMarkBeingEdited() {
        EditorFixture e;
        const Annotation first = textMark(QStringLiteral("first"), {150, 150});
        const Annotation second = textMark(QStringLiteral("second"), {300, 300});
        e.view.setAnnotations({first, second});
        e.mouse.click({160, 160});
        QCOMPARE(e.view.selectedIndex(), 0);
        // Deleting the first note moves the second from index 1 to 0, which is the index the
        // re-edit starts with.
        e.view.deleteSelectedMark();
        e.mouse.doubleClick({310, 310});
        QCOMPARE(e.view.editingIndex(), 0);
        // Now index 0 is the first note again and the second is back at 1. A commit that trusted
        // the index from the double-click would overwrite the first.
        e.view.undo();
        e.view.textField()->setText(QStringLiteral("changed"));
        QTest::keyClick(e.view.textField(), Qt::Key_Return);
        QCOMPARE(e.view.annotations().size(), 2);
        QCOMPARE(e.view.annotations()[0], first);
        QCOMPARE(e.view.annotations()[1].text, QStringLiteral("changed"));
        QCOMPARE(e.view.annotations()[1].points, second.points);
    }

    // Tab must not take the focus from an open field: the typing goes on in it
    // and Return still stores it.
    void tabKeepsTheFocusInTheField_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Tab") << int(Qt::Key_Tab);
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, so this row needs no modifier.
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab);
    }
    void tabKeepsTheFocusInTheField() {
        QFETCH(int, key);
        EditorFixture e;
        e.view.showToolbar();
        e.view.show();
        // A widget gets the keyboard focus only in an active window, so the focus checks below
        // mean nothing before this has passed.
        QVERIFY(QTest::qWaitForWindowActive(&e.view));
        e.typeText({250, 260}, QStringLiteral("ab"));
        QLineEdit* field = e.view.textField();
        QTRY_VERIFY(field->hasFocus());
        // From here the keys go to whichever widget has the focus, not to the field directly. If
        // Tab moved the focus, the "c" and the Return would land elsewhere and the text would not
        // end as "abc".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("c"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!e.view.textField());
        QCOMPARE(e.view.annotations().size(), 1);
        QCOMPARE(e.view.annotations()[0].text, QStringLiteral("abc"));
    }

    // The field shows its text on the very pixels the stored mark takes.
    void theFieldDrawsItsTextWhereTheMarkIsDrawn() {
        EditorFixture e;
        e.view.applyColor(Qt::red);
        e.typeText({250, 260}, QStringLiteral("Higgs"));
        // Where the red ink lies: its centre, weighted by how red each pixel
        // is. The stored mark's drop shadow and antialiasing change the edge
        // pixels a little; a line set a pixel higher or lower moves the centre
        // by a whole pixel.
        const auto inkCentre = [&] {
            // The grab includes child widgets, so one measurement serves for the open field and
            // for the stored mark.
            const QImage shot = e.view.grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Only around the text: the selected mark's outline lies further out.
            QPointF sum;
            double total = 0;
            for (int y = 255; y < 300; ++y)
                for (int x = 245; x < 330; ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    // Pure red weighs 255, any grey weighs 0, and red half blended with white
                    // (255, 128, 128) weighs 127. Background in neutral tones thus has no pull on
                    // the centre.
                    const double red = std::max(0.0, c.red() - (c.green() + c.blue()) / 2.0);
                    sum += red * QPointF(x, y);
                    total += red;
                }
            // Without any red the sum cannot be divided. The point (-1, -1) fails the check on
            // "typing" below, so two pictures without ink cannot pass as a match.
            return total > 0 ? sum / total : QPointF(-1, -1);
        };
        const QPointF typing = inkCentre();
        QVERIFY(typing.x() > 250 && typing.y() > 260);
        QTest::keyClick(e.view.textField(), Qt::Key_Return);
        QCOMPARE(e.view.annotations().size(), 1);
        const QPointF stored = inkCentre();
        QVERIFY2(std::abs(stored.x() - typing.x()) < 0.3 && std::abs(stored.y() - typing.y()) < 0.3,
                 qPrintable(QStringLiteral("typing at %1,%2, stored at %3,%4")
                                .arg(typing.x())
                                .arg(typing.y())
                                .arg(stored.x())
                                .arg(stored.y())));
    }
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestEditorText)
#include "test_editor_text.moc"
