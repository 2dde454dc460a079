#include "scroll/Stitcher.h"

#include "SignatureFixtures.h"
#include "SyntheticPage.h"

#include <QColorSpace>
#include <QTest>

#include <cstring>

namespace {

// A frame whose every pixel tells which frame and row it is.
QImage markedFrame(int frame, int rows) {
    QImage image(8, rows, QImage::Format_RGB32);
    for (int r = 0; r < rows; ++r)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, r, qRgb(50 + 100 * frame, r % 256, x * 30));
    return image;
}

bool sameRow(const QImage& a, int rowA, const QImage& b, int rowB) {
    return std::memcmp(a.constScanLine(rowA), b.constScanLine(rowB), size_t(a.width()) * 4) == 0;
}

// A pair of signatures in which exactly the rows in `flagged` read as static
// under `shift` (only rows with a row `shift` below can be).
std::pair<FrameSignature, FrameSignature> flaggedPair(int rows, int shift,
                                                      const QList<int>& flagged) {
    auto before = [shift](int r) { return (r / shift) % 2 ? 200 : 40; };
    return {fixtures::uniformRows(rows, before), fixtures::uniformRows(rows, [&](int r) {
                return flagged.contains(r) ? before(r) : 120;
            })};
}

QList<bool> rowsSet(int height, const QList<std::pair<int, int>>& ranges) {
    QList<bool> mask(height, false);
    for (auto [first, last] : ranges)
        for (int r = first; r <= last; ++r)
            mask[r] = true;
    return mask;
}

// Output rows [begin, end) are frame `frame`'s rows from `frameRow` on.
struct Source {
    int begin;
    int end;
    int frame;
    int frameRow;
};

} // namespace

class TestStitcher final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void offerKeepsOnlyFramesThatMoved();
    void stickyMaskFromVotes_data();
    void stickyMaskFromVotes();
    void votesCountStaticRowsOfEachPair();
    void votesRestartWhenTheRowCountChanges();
    void nothingKeptComposesToNothing();
    void singleFrameComposesToItself_data();
    void singleFrameComposesToItself();
    void twoFramesOfHundredRowsShiftForty_data();
    void twoFramesOfHundredRowsShiftForty();
    void rowsNoFrameShowsStayTransparent();
    void stitchesPagesToTheirTruth_data();
    void stitchesPagesToTheirTruth();
};

void TestStitcher::offerKeepsOnlyFramesThatMoved() {
    const SyntheticPage page({.width = 300, .contentHeight = 1500, .headerHeight = 30, .seed = 2});
    Stitcher stitcher;
    auto offer = [&](int scrollY) { return stitcher.offer(page.frame(400, scrollY)); };

    const Stitcher::Outcome first = offer(0);
    QVERIFY(first.kept);
    QCOMPARE(first.shift, 400);
    QCOMPARE(stitcher.totalHeight(), 400);
    const FrameSignature firstSig = makeSignature(page.frame(400, 0));
    QCOMPARE(stitcher.lastSig(), firstSig);

    const Stitcher::Outcome same = offer(0);
    QVERIFY(!same.kept);
    QCOMPARE(same.shift, 0);
    const Stitcher::Outcome oneRow = offer(1);
    QVERIFY(!oneRow.kept);
    QVERIFY(oneRow.shift < 2);
    QCOMPARE(stitcher.frames().size(), 1);
    QCOMPARE(stitcher.lastSig(), firstSig);

    // Matched against the last kept frame, not the dropped ones.
    const Stitcher::Outcome moved = offer(150);
    QVERIFY(moved.kept);
    QCOMPARE(moved.shift, 150);
    QCOMPARE(stitcher.frames().last().page, 150);
    QCOMPARE(stitcher.totalHeight(), 550);
    QCOMPARE(stitcher.stickyPairs(), 1);
    QCOMPARE(stitcher.stickyVotes().size(), 400);
    QCOMPARE(stitcher.lastSig(), makeSignature(page.frame(400, 150)));
}

void TestStitcher::stickyMaskFromVotes_data() {
    QTest::addColumn<QList<int>>("votedRows");
    QTest::addColumn<int>("votesPerRow");
    QTest::addColumn<int>("pairs");
    QTest::addColumn<int>("height");
    QTest::addColumn<QList<bool>>("mask");
    const QList<bool> none(40, false);
    QTest::newRow("no pairs") << QList<int>{20} << 1 << 0 << 40 << none;
    QTest::newRow("votes of another height") << QList<int>{20} << 5 << 3 << 41 << QList<bool>(41);
    QTest::newRow("3 pairs, 1 vote") << QList<int>{20} << 1 << 3 << 40 << rowsSet(40, {{14, 26}});
    QTest::newRow("4 pairs, 1 vote") << QList<int>{20} << 1 << 4 << 40 << none;
    QTest::newRow("4 pairs, 2 votes") << QList<int>{20} << 2 << 4 << 40 << rowsSet(40, {{14, 26}});
    QTest::newRow("vote at row 2") << QList<int>{2} << 1 << 1 << 40 << rowsSet(40, {{0, 8}});
    QTest::newRow("vote at the last row")
        << QList<int>{39} << 1 << 1 << 40 << rowsSet(40, {{33, 39}});
    QTest::newRow("bands merge") << QList<int>{0, 1, 2, 14, 37} << 1 << 2 << 40
                                 << rowsSet(40, {{0, 20}, {31, 39}});
}

void TestStitcher::stickyMaskFromVotes() {
    QFETCH(QList<int>, votedRows);
    QFETCH(int, votesPerRow);
    QFETCH(int, pairs);
    QFETCH(int, height);
    QFETCH(QList<bool>, mask);
    QList<int> votes(40, 0);
    for (int r : votedRows)
        votes[r] = votesPerRow;
    QCOMPARE(stickyMask(votes, pairs, height), mask);
}

void TestStitcher::votesCountStaticRowsOfEachPair() {
    const QList<FrameSignature> sigs = fixtures::pinnedRowSignatures(40, {{10}, {}, {10, 30}, {}});
    Stitcher stitcher;
    for (const FrameSignature& sig : sigs)
        stitcher.appendFrame(markedFrame(0, 40), 1, sig);
    QList<int> expected(40, 0);
    expected[10] = 2;
    expected[30] = 1;
    QCOMPARE(stitcher.stickyVotes(), expected);
    QCOMPARE(stitcher.stickyPairs(), 4);
    QCOMPARE(stitcher.totalHeight(), 44);
    // Two votes of four pairs reach the threshold, one does not.
    QCOMPARE(stitcher.stickyMask(), rowsSet(40, {{4, 16}}));
}

void TestStitcher::votesRestartWhenTheRowCountChanges() {
    const QList<FrameSignature> short_ = fixtures::pinnedRowSignatures(40, {{10}});
    const QList<FrameSignature> tall = fixtures::pinnedRowSignatures(50, {{20}});
    Stitcher stitcher;
    stitcher.appendFrame(markedFrame(0, 40), 40, short_[0]);
    stitcher.appendFrame(markedFrame(1, 40), 1, short_[1]);
    // A pair of unequal frames flags nothing and leaves the count alone...
    stitcher.appendFrame(markedFrame(2, 50), 1, tall[0]);
    QCOMPARE(stitcher.stickyVotes().size(), 40);
    QCOMPARE(stitcher.stickyVotes()[10], 1);
    // ...a pair of another row count starts it again.
    stitcher.appendFrame(markedFrame(3, 50), 1, tall[1]);
    QList<int> expected(50, 0);
    expected[20] = 1;
    QCOMPARE(stitcher.stickyVotes(), expected);
    QCOMPARE(stitcher.stickyPairs(), 3);
}

void TestStitcher::nothingKeptComposesToNothing() {
    QVERIFY(Stitcher().composeImage().isNull());
    Stitcher emptyFrame;
    emptyFrame.appendFrame(QImage(), 0, makeSignature(QImage()));
    QVERIFY(emptyFrame.composeImage().isNull());
}

void TestStitcher::singleFrameComposesToItself_data() {
    QTest::addColumn<QImage>("frame");
    const QImage page =
        SyntheticPage(
            {.width = 200, .contentHeight = 600, .headerHeight = 20, .footerHeight = 20, .seed = 6})
            .frame(300, 40);
    QTest::newRow("RGB32") << page;
    QTest::newRow("RGB888") << page.convertToFormat(QImage::Format_RGB888);
    QImage translucent = page.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 300; y += 3)
        for (int x = 0; x < 200; ++x)
            translucent.setPixel(x, y, qRgba(200, 100, 50, 128));
    QTest::newRow("ARGB32 with translucent rows") << translucent;
}

void TestStitcher::singleFrameComposesToItself() {
    QFETCH(QImage, frame);
    Stitcher stitcher;
    QVERIFY(stitcher.offer(frame).kept);
    const QImage out = stitcher.composeImage();
    QCOMPARE(out.height(), frame.height());
    QCOMPARE(pixelDifference(out, frame), QString());
    QCOMPARE(out.colorSpace(), QColorSpace(QColorSpace::SRgb));
}

void TestStitcher::twoFramesOfHundredRowsShiftForty_data() {
    QTest::addColumn<QList<int>>("flaggedRows");
    QTest::addColumn<QList<Source>>("sources");
    // The newest frame supplies every row it shows below the header band.
    QTest::newRow("no band") << QList<int>{} << QList<Source>{{0, 40, 0, 0}, {40, 140, 1, 0}};
    // Band 0..10: the second frame's top rows come from the first frame.
    QTest::newRow("header band") << QList<int>{0, 1, 2, 3, 4}
                                 << QList<Source>{{0, 51, 0, 0}, {51, 140, 1, 11}};
    // Band 49..65 does not start at the top: static-looking rows there are
    // page rows next to a band one step away, and are taken like any other.
    QTest::newRow("band in the middle")
        << QList<int>{55, 56, 57, 58, 59} << QList<Source>{{0, 40, 0, 0}, {40, 140, 1, 0}};
}

void TestStitcher::twoFramesOfHundredRowsShiftForty() {
    QFETCH(QList<int>, flaggedRows);
    QFETCH(QList<Source>, sources);
    const auto [first, second] = flaggedPair(100, 40, flaggedRows);
    Stitcher stitcher;
    stitcher.appendFrame(markedFrame(0, 100), 100, first);
    stitcher.appendFrame(markedFrame(1, 100), 40, second);
    QCOMPARE(stitcher.totalHeight(), 140);
    const QImage out = stitcher.composeImage();
    QCOMPARE(out.height(), 140);
    for (const Source& source : sources)
        for (int i = source.begin; i < source.end; ++i)
            QVERIFY2(sameRow(out, i, stitcher.frames()[source.frame].image,
                             source.frameRow + i - source.begin),
                     qPrintable(QStringLiteral("row %1").arg(i)));
}

void TestStitcher::rowsNoFrameShowsStayTransparent() {
    Stitcher stitcher;
    stitcher.appendFrame(markedFrame(0, 100), 100, fixtures::randomSignature(100, 1));
    stitcher.appendFrame(markedFrame(1, 100), 130, fixtures::randomSignature(100, 2));
    const QImage out = stitcher.composeImage();
    QCOMPARE(out.height(), 230);
    QVERIFY(sameRow(out, 99, stitcher.frames()[0].image, 99));
    for (int i = 100; i < 130; ++i)
        QCOMPARE(out.pixel(3, i), QRgb(0));
    QVERIFY(sameRow(out, 130, stitcher.frames()[1].image, 0));
}

void TestStitcher::stitchesPagesToTheirTruth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("frameHeight");
    QTest::addColumn<int>("header");
    QTest::addColumn<int>("footer");
    QTest::addColumn<QList<int>>("steps");
    // Auto-scroll moves a page by about 0.6 of the area's height per step.
    const QList<int> auto480{288, 288, 288, 288, 288, 288, 288};
    QTest::newRow("plain page") << 360 << 480 << 0 << 0 << auto480;
    QTest::newRow("header and footer") << 360 << 480 << 44 << 36 << auto480;
    QTest::newRow("header only") << 360 << 480 << 60 << 0 << auto480;
    QTest::newRow("footer only") << 360 << 480 << 0 << 50 << auto480;
    QTest::newRow("page end in a short last step")
        << 360 << 480 << 44 << 36 << QList<int>{288, 288, 288, 37};
    QTest::newRow("manual scrolling with pauses")
        << 360 << 480 << 44 << 36
        << QList<int>{120, 0, 75, 1, 0, 200, 0, 0, 160, 96, 240, 61, 250, 3, 0, 0};
    QTest::newRow("2x display, 1600 rows")
        << 800 << 1600 << 128 << 96 << QList<int>{960, 960, 960, 960, 411};
}

void TestStitcher::stitchesPagesToTheirTruth() {
    QFETCH(int, width);
    QFETCH(int, frameHeight);
    QFETCH(int, header);
    QFETCH(int, footer);
    QFETCH(QList<int>, steps);
    const QList<int> positions = scrollPositions(steps);
    const SyntheticPage page({.width = width,
                              .contentHeight = positions.last() + frameHeight,
                              .headerHeight = header,
                              .footerHeight = footer,
                              .seed = quint32(steps.size() * 31 + header)});
    Stitcher stitcher;
    int lastKept = 0;
    for (int y : positions) {
        const Stitcher::Outcome outcome = stitcher.offer(page.frame(frameHeight, y));
        if (y == 0)
            continue;
        const int moved = y - lastKept;
        // A frame moved by 2 rows or more is kept at exactly that shift; one that
        // did not move enough is dropped and the next is matched against the
        // last kept one.
        if (moved < 2)
            QVERIFY2(!outcome.kept, qPrintable(QStringLiteral("frame at %1").arg(y)));
        else
            QCOMPARE(outcome.shift, moved);
        if (outcome.kept)
            lastKept = y;
    }
    QCOMPARE(stitcher.totalHeight(), lastKept + frameHeight);
    const QImage out = stitcher.composeImage();
    QCOMPARE(pixelDifference(out, page.truth(frameHeight, lastKept)), QString());
}

QTEST_GUILESS_MAIN(TestStitcher)
#include "test_stitcher.moc"
