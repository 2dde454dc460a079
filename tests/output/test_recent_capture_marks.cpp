// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/RecentCaptureMarks.h"

#include <QTest>

namespace {
// Sets only the tool and the points. Everything else keeps its default, so each row below shows
// just the values it is about.
Annotation mark(Tool tool, QList<QPointF> points) {
    Annotation a;
    a.tool = tool;
    a.points = std::move(points);
    return a;
}
} // namespace

class TestRecentCaptureMarks final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every tool, with the values that tool uses set away from their
    // defaults, comes back equal.
    void eachToolComesBackEqual_data() {
        QTest::addColumn<Annotation>("original");
        Annotation arrow = mark(Tool::arrow, {{10.5, 20.25}, {110, 80}});
        arrow.color = QColor(0x12, 0x34, 0x56);
        arrow.width = 6.5;
        QTest::newRow("arrow") << arrow;
        // Neither coordinate has an exact binary form, so the writer must keep enough digits.
        // Rounding to 3.33333 would fail the comparison.
        Annotation line = mark(Tool::line, {{0, 0}, {1e-3, 3.3333333333333335}});
        line.width = 1;
        QTest::newRow("line") << line;
        // The first corner lies below and to the right of the second. Putting them in order would
        // change the points and fail.
        Annotation rectangle = mark(Tool::rectangle, {{300, 200}, {10, 5}});
        rectangle.color = Qt::blue;
        QTest::newRow("rectangle, corners reversed") << rectangle;
        // The stroke starts with three equal points, two here and one from i = 0, so repeated
        // points must not be merged.
        QList<QPointF> stroke{{5, 5}, {5, 5}};
        for (int i = 0; i < 200; ++i)
            stroke.append(QPointF(5 + i * 0.7, 5 + (i % 7) * 1.1));
        QTest::newRow("pen") << mark(Tool::pen, stroke);
        Annotation marker = mark(Tool::marker, {{1, 2}, {1, 2}, {40, 2}});
        // An alpha of 90 survives only if the colour is written with its alpha channel.
        marker.color = QColor(255, 230, 0, 90);
        marker.width = 18;
        QTest::newRow("marker, translucent") << marker;
        Annotation text = mark(Tool::text, {{42, 17}});
        // Covers what JSON has to escape, the quotes and the backslash, and an emoji that takes
        // two UTF-16 units.
        text.text = QStringLiteral("Crème brûlée – 東京 \"quoted\" \\ {json} 🎉");
        text.fontSize = 26;
        QTest::newRow("text in several scripts") << text;
        Annotation counter = mark(Tool::counter, {{64, 64}});
        counter.number = 12;
        counter.fontSize = 14;
        QTest::newRow("counter") << counter;
        QTest::newRow("blur") << mark(Tool::blur, {{-4, -4}, {50.5, 30}});
        // An empty point list is valid and must not be mistaken for damage.
        QTest::newRow("a mark without points") << mark(Tool::pen, {});
    }
    void eachToolComesBackEqual() {
        QFETCH(Annotation, original);
        const std::optional<QList<Annotation>> back = marksFromJson(marksToJson({original}));
        QVERIFY(back);
        QCOMPARE(back->size(), 1);
        // Fields are compared one by one first so that a failure names the field; the full
        // equality at the end covers whatever else the operator compares.
        QCOMPARE(back->first().tool, original.tool);
        QCOMPARE(back->first().points, original.points);
        QCOMPARE(back->first().color, original.color);
        QCOMPARE(back->first().text, original.text);
        QVERIFY(back->first() == original);
    }

    void aListKeepsItsOrder() {
        QList<Annotation> marks;
        // The size is read before the append, so the marks get x = 0, 1, 2 and so on, and a
        // swapped pair shows.
        for (Tool tool : allTools)
            marks.append(mark(tool, {{double(marks.size()), 1}, {2, 3}}));
        QCOMPARE(marksFromJson(marksToJson(marks)), std::optional(marks));
        // An empty list is a valid result and differs from the missing value that refused input
        // gives.
        QCOMPARE(marksFromJson(marksToJson({})), std::optional(QList<Annotation>{}));
    }

    // Anything but what the writer writes is refused whole, never half read.
    void foreignOrDamagedJsonIsRefused_data() {
        QTest::addColumn<QByteArray>("json");
        // The damaged rows edit the writer's real output and depend on its exact text: no spaces,
        // a default colour of #ffff0000 and a default width of 4. If one of these changes, the
        // replacement finds nothing, the JSON stays good and the row fails.
        const QByteArray good = marksToJson({mark(Tool::arrow, {{1, 2}, {3, 4}})});
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << good.left(good.size() / 2);
        QTest::newRow("not a list") << QByteArray(R"({"tool":"arrow"})");
        // Replacing works in place, so each row edits its own copy and leaves the good text for
        // the next.
        QTest::newRow("unknown tool") << QByteArray(good).replace("arrow", "laser");
        QTest::newRow("a point of three numbers") << QByteArray(good).replace("[1,2]", "[1,2,3]");
        QTest::newRow("a point of text") << QByteArray(good).replace("[1,2]", R"(["1",2])");
        QTest::newRow("no colour") << QByteArray(good).replace("#ffff0000", "not a colour");
        QTest::newRow("negative width")
            << QByteArray(good).replace(R"("width":4)", R"("width":-4)");
        QTest::newRow("a list of numbers") << QByteArray("[1,2,3]");
        // The length is given because the data ends in two zero bytes, which would otherwise be
        // taken as the end of the string.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10);
    }
    void foreignOrDamagedJsonIsRefused() {
        QFETCH(QByteArray, json);
        // Refusal means no value at all; an empty list would look like a capture without marks.
        QCOMPARE(marksFromJson(json), std::nullopt);
    }
};

// Colours, points and JSON need no window system, so this test runs without a GUI application.
QTEST_GUILESS_MAIN(TestRecentCaptureMarks)
#include "test_recent_capture_marks.moc"
