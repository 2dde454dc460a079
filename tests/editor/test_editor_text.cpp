#include "support/EditorFixture.h"
#include "support/FakeEditorOutputs.h"

#include <QTest>

namespace {
Annotation textMark(QString text, QPointF at = {300, 300}) {
    Annotation a;
    a.tool = Tool::text;
    a.text = std::move(text);
    a.points = {at};
    a.color = Qt::red;
    return a;
}
} // namespace

class TestEditorText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typedTextIsTrimmedAndAnchoredAtThePress() {
        EditorFixture e;
        e.typeText({250, 260}, QStringLiteral("  hello  "));
        QCOMPARE(e.view.textField()->width(), e.view.textField()->width()); // open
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
        e.view.setOutputs(&outputs);
        int finished = 0;
        e.view.onFinish = [&] { ++finished; };
        e.typeText({250, 260}, QStringLiteral("hello"));
        QTest::keyClick(e.view.textField(), Qt::Key(key));
        QCOMPARE(e.view.annotations().size(), 1);
        QCOMPARE(finished, 0);
        QVERIFY(outputs.uploadedPngs.isEmpty());
    }

    void emptyFieldClosedByAClickStoresNothing() {
        EditorFixture e;
        e.view.selectTool(Tool::text);
        e.mouse.click({250, 260});
        QVERIFY(e.view.textField());
        QCOMPARE(e.view.textField()->width(), 200);
        e.view.selectTool(Tool::pen);
        QVERIFY(!e.view.textField());
        QVERIFY(e.view.annotations().isEmpty());
        QVERIFY(e.view.marks().history().isEmpty());
    }

    void fieldFitsItsTextButNeverNarrowerThanSixty() {
        EditorFixture e;
        e.typeText({250, 260}, QStringLiteral("i"));
        QCOMPARE(e.view.textField()->width(), 60);
        e.view.textField()->insert(QStringLiteral(" and a much longer line of words"));
        QVERIFY(e.view.textField()->width() > 200);
    }

    void doubleClickReEditsOnlyText() {
        EditorFixture e;
        e.view.setAnnotations({textMark(QStringLiteral("note")), [] {
                                   Annotation line;
                                   line.tool = Tool::line;
                                   line.points = {{150, 450}, {450, 450}};
                                   return line;
                               }()});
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
        QTest::addColumn<QString>("typed");     // replaces the text; empty keeps it
        QTest::addColumn<QColor>("recolour");   // invalid: no colour change
        QTest::addColumn<int>("key");           // Return or Escape
        QTest::addColumn<int>("snapshots");
        QTest::addColumn<QString>("text");      // empty: the mark is gone
        QTest::newRow("nothing changed") << "" << QColor() << int(Qt::Key_Return) << 0 << "note";
        QTest::newRow("colour only") << "" << QColor(Qt::blue) << int(Qt::Key_Return) << 1 << "note";
        QTest::newRow("new text") << "memo" << QColor() << int(Qt::Key_Return) << 1 << "memo";
        QTest::newRow("escape discards") << "memo" << QColor() << int(Qt::Key_Escape) << 0 << "note";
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
        if (!typed.isEmpty())
            e.view.textField()->setText(typed);
        if (recolour.isValid())
            e.view.applyColor(recolour);
        QTest::keyClick(e.view.textField(), Qt::Key(key));
        QVERIFY(!e.view.textField());
        QCOMPARE(e.view.marks().history().size(), snapshots);
        if (text.isEmpty()) {
            QVERIFY(e.view.annotations().isEmpty());
            e.view.undo();
            QCOMPARE(e.view.annotations(), QList<Annotation>{original});
        } else {
            QCOMPARE(e.view.annotations().size(), 1);
            QCOMPARE(e.view.annotations()[0].text, text);
            QCOMPARE(e.view.annotations()[0].points, original.points);
            QCOMPARE(e.view.annotations()[0].color, recolour.isValid() ? recolour : original.color);
        }
    }

    void escapeInTheFieldKeepsTheEditorOpenASecondEscapeCloses() {
        EditorFixture e;
        int finished = 0;
        e.view.onFinish = [&] { ++finished; };
        e.typeText({250, 260}, QStringLiteral("draft"));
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
        e.typeText({250, 260}, QString());
        QTest::keyClick(e.view.textField(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!e.view.textField());
        QCOMPARE(e.view.annotations().size(), 1); // the editor's history untouched

        e.typeText({250, 260}, QStringLiteral("abc"));
        QTest::keyClick(e.view.textField(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(e.view.textField());
        QCOMPARE(e.view.annotations().size(), 1);
    }

    void sizeChangeRestylesTheOpenField() {
        EditorFixture e;
        e.typeText({250, 260}, QString());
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
        QCOMPARE(e.view.annotations().size(), 1);
        QVERIFY(e.view.textField());
        QCOMPARE(e.view.textField()->pos(), QPoint(400, 400));
    }

    // Undo from the toolbar while a re-edit field is open swaps the list; the
    // commit must not write into whatever mark now has that index.
    void commitAfterTheListChangedTouchesNothing() {
        EditorFixture e;
        e.draw(Tool::line, {150, 450}, {450, 450});
        e.typeText({300, 300}, QStringLiteral("note"));
        QTest::keyClick(e.view.textField(), Qt::Key_Return);
        e.mouse.doubleClick({310, 310});
        QCOMPARE(e.view.editingIndex(), 1);
        e.view.undo(); // the text mark is gone; index 1 names nothing
        e.view.undo(); // and now index 0... also gone
        e.view.redo(); // index 0 is the line again
        e.view.textField()->setText(QStringLiteral("changed"));
        QTest::keyClick(e.view.textField(), Qt::Key_Return);
        QCOMPARE(e.view.annotations().size(), 1);
        QCOMPARE(e.view.annotations()[0].tool, Tool::line);
    }
};

QTEST_MAIN(TestEditorText)
#include "test_editor_text.moc"
