// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextPage.h"

#include "scroll/FrameMatch.h"
#include "scroll/Stitcher.h"

#include "SyntheticPage.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

Q_DECLARE_METATYPE(TextPage::Kind)
Q_DECLARE_METATYPE(FrameMatch::Kind)

namespace {

using Kind = TextPage::Kind;

TextPage textPage(Kind kind) {
    return TextPage(TextPage::lines(kind, 400));
}

} // namespace

// Frames of text the way terminals, text views and logs show it: lines of one
// shape, blank lines, repeated blocks, a page of one line repeated.
class TestTextMatching final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shiftBetweenTwoFrames_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("frameHeight");
        QTest::addColumn<int>("fromY");
        // Rows the page moved, and the shift the session expected (0: none).
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("trusted");
        // A terminal moves by whole lines (14 rows here); text views and
        // browsers by any number of rows.
        QTest::newRow("log, one line") << Kind::log << 400 << 280 << 14 << 0 << true;
        QTest::newRow("log, three lines") << Kind::log << 400 << 280 << 42 << 0 << true;
        QTest::newRow("log, 60 % of the area") << Kind::log << 400 << 280 << 238 << 0 << true;
        QTest::newRow("log, 80 % of the area") << Kind::log << 400 << 700 << 322 << 0 << true;
        QTest::newRow("log, off the line pitch") << Kind::log << 400 << 280 << 97 << 0 << true;
        QTest::newRow("log, 2 rows") << Kind::log << 400 << 280 << 2 << 0 << true;
        QTest::newRow("log, 2x display") << Kind::log << 1600 << 140 << 966 << 0 << true;
        QTest::newRow("numbered list, 5 lines")
            << Kind::numberedList << 400 << 560 << 70 << 0 << true;
        QTest::newRow("numbered list, short last step")
            << Kind::numberedList << 400 << 1400 << 9 << 0 << true;
        QTest::newRow("code, steps of 60 %") << Kind::code << 300 << 420 << 180 << 0 << true;
        // Where only repeated lines are in view, every shift a whole number of
        // lines from the true one fits exactly: the one nearest to what the
        // wheel clicks should have moved is right. (A move by whole lines
        // leaves such a page exactly as it was: nothing can see it.)
        QTest::newRow("identical lines, expected shift taken")
            << Kind::identicalButOne << 300 << 0 << 61 << 61 << false;
        QTest::newRow("identical lines, expected shift a little off")
            << Kind::identicalButOne << 300 << 0 << 89 << 84 << false;
        // With the other line in view, one shift alone fits.
        QTest::newRow("identical lines but one in view")
            << Kind::identicalButOne << 300 << 2700 << 56 << 0 << true;
    }

    void shiftBetweenTwoFrames() {
        QFETCH(Kind, kind);
        QFETCH(int, frameHeight);
        QFETCH(int, fromY);
        QFETCH(int, moved);
        QFETCH(int, expected);
        QFETCH(bool, trusted);
        const TextPage page = textPage(kind);
        const FrameMatch match =
            matchFrames(makeSignature(page.frame(frameHeight, fromY)),
                        makeSignature(page.frame(frameHeight, fromY + moved)), expected);
        QCOMPARE(match.kind, FrameMatch::Kind::exact);
        QCOMPARE(match.shift, moved);
        QCOMPARE(match.trusted(), trusted);
        QCOMPARE(match.error, 0.0);
    }

    // Frames that a terminal and a text view drew themselves (see
    // frames/README.md): every step is found exactly, at the move the
    // application made.
    void applicationFrames_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("GTK text view, a log") << QStringLiteral("zenity-log");
        QTest::newRow("xterm, a numbered list") << QStringLiteral("xterm-list");
    }

    void applicationFrames() {
        QFETCH(QString, folder);
        const QDir dir(QStringLiteral(TAVIK_TEST_FRAMES) + u'/' + folder);
        QFile moves(dir.filePath(QStringLiteral("moves.txt")));
        QVERIFY(moves.open(QIODevice::ReadOnly | QIODevice::Text));
        // "click-0001 -> click-0006: 5 clicks, page moved 370 rows (exact overlap)"
        static const QRegularExpression line(
            QStringLiteral("^(\\S+) -> (\\S+): \\d+ clicks, page moved (\\d+) rows"));
        Stitcher stitcher;
        int steps = 0;
        for (const QByteArray& text : moves.readAll().split('\n')) {
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(text));
            if (!m.hasMatch())
                continue;
            if (stitcher.keptFrames() == 0)
                stitcher.offer(QImage(dir.filePath(m.captured(1) + QStringLiteral(".png"))));
            const QImage next(dir.filePath(m.captured(2) + QStringLiteral(".png")));
            QVERIFY(!next.isNull());
            const Stitcher::Outcome outcome = stitcher.offer(next);
            QCOMPARE(outcome.shift, m.captured(3).toInt());
            QCOMPARE(outcome.match.kind, FrameMatch::Kind::exact);
            ++steps;
        }
        QCOMPARE(steps, 3);
    }

    // Nothing moved, or only a caret blinked: no shift, whatever the lines.
    void stillPageIsUnchanged_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("caret");
        QTest::newRow("log") << Kind::log << false;
        QTest::newRow("log, caret blinked") << Kind::log << true;
        QTest::newRow("identical lines, caret blinked") << Kind::identicalButOne << true;
    }

    void stillPageIsUnchanged() {
        QFETCH(Kind, kind);
        QFETCH(bool, caret);
        const TextPage page = textPage(kind);
        const QImage before = page.frame(400, 560);
        QImage after = before;
        if (caret)
            for (int y = 380; y < 391; ++y)
                for (int x = 100; x < 106; ++x)
                    after.setPixel(x, y, 0xff000000);
        const FrameMatch match = matchFrames(makeSignature(before), makeSignature(after));
        QCOMPARE(match.kind, FrameMatch::Kind::unchanged);
        QVERIFY(match.shift < Stitcher::minShift);
    }

    // Auto-scroll over a whole page: every row of the result is the page's own.
    void stitchesTextPages_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("frameHeight");
        QTest::addColumn<QList<int>>("steps");
        // Whether the stitcher is told the step the session expects.
        QTest::addColumn<bool>("hinted");
        const QList<int> terminal{14, 224, 224, 224, 224, 224, 224, 224, 98};
        const QList<int> textView{37, 233, 241, 233, 240, 236, 61};
        QTest::newRow("terminal log") << Kind::log << true << 400 << terminal << false;
        QTest::newRow("terminal list") << Kind::numberedList << true << 400 << terminal << false;
        QTest::newRow("text view log") << Kind::log << false << 400 << textView << false;
        QTest::newRow("text view code") << Kind::code << false << 400 << textView << false;
        QTest::newRow("text view, identical lines but one")
            << Kind::identicalButOne << false << 400 << textView << true;
        QTest::newRow("2x display, list")
            << Kind::numberedList << false << 1200 << QList<int>{70, 700, 700, 693} << false;
    }

    void stitchesTextPages() {
        QFETCH(Kind, kind);
        QFETCH(bool, dark);
        QFETCH(int, frameHeight);
        QFETCH(QList<int>, steps);
        QFETCH(bool, hinted);
        const QList<int> positions = scrollPositions(steps);
        const int count = (positions.last() + frameHeight) / 14 + 1;
        const TextPage page(TextPage::lines(kind, count), {.dark = dark});
        QVERIFY(page.content().height() >= positions.last() + frameHeight);
        Stitcher stitcher;
        for (qsizetype i = 0; i < positions.size(); ++i) {
            const int moved = i > 0 ? positions[i] - positions[i - 1] : 0;
            const Stitcher::Outcome outcome =
                stitcher.offer(page.frame(frameHeight, positions[i]), hinted ? moved : 0);
            if (i > 0)
                QVERIFY2(outcome.kept && outcome.shift == moved,
                         qPrintable(QStringLiteral("frame %1: shift %2, expected %3")
                                        .arg(i)
                                        .arg(outcome.shift)
                                        .arg(moved)));
        }
        const QImage truth =
            page.content().copy(0, 0, page.content().width(), positions.last() + frameHeight);
        QCOMPARE(pixelDifference(stitcher.composeImage(), truth), QString());
    }

    // A line that changed while the page moved (a clock, a counter) and that
    // the second frame's top edge cuts through: the match is tolerant, and
    // the seam between the frames goes through a gap between lines instead of
    // that edge, so every line of the result is whole, from one frame or the
    // other.
    void tolerantSeamKeepsLinesWhole() {
        const TextPage page = textPage(Kind::log);
        const int pitch = page.linePitch();
        constexpr int shift = 149;
        const int cutLineTop = 4 + 10 * pitch;
        QVERIFY(cutLineTop < shift && shift < cutLineTop + pitch - 3);
        const QImage first = page.frame(400, 0);
        QImage second = page.frame(400, shift);
        for (int y = 0; y < cutLineTop + pitch - 3 - shift; ++y)
            for (int x = 200; x < 260; ++x)
                second.setPixel(x, y, 0xff903030);
        Stitcher stitcher;
        stitcher.offer(first);
        const Stitcher::Outcome outcome = stitcher.offer(second);
        QCOMPARE(outcome.match.kind, FrameMatch::Kind::tolerant);
        QCOMPARE(outcome.shift, shift);
        const QImage out = stitcher.composeImage();
        QCOMPARE(out.height(), 400 + shift);
        const auto row = [](const QImage& image, int r) {
            return QByteArray(reinterpret_cast<const char*>(image.constScanLine(r)),
                              image.width() * 4);
        };
        for (int top = 4; top + pitch <= out.height(); top += pitch) {
            int fromFirst = 0;
            int fromSecond = 0;
            for (int y = top; y < top + pitch - 3; ++y) {
                const QByteArray got = row(out, y);
                const bool a = y < 400 && got == row(first, y);
                const bool b = y >= shift && got == row(second, y - shift);
                QVERIFY2(a || b, qPrintable(QStringLiteral("row %1 is from neither").arg(y)));
                fromFirst += a && !b;
                fromSecond += b && !a;
            }
            QVERIFY2(fromFirst == 0 || fromSecond == 0,
                     qPrintable(QStringLiteral("the line at row %1 is torn").arg(top)));
        }
    }
};

QTEST_GUILESS_MAIN(TestTextMatching)
#include "test_text_matching.moc"
