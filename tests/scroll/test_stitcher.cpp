// SPDX-License-Identifier: GPL-3.0-or-later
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

// Output rows [begin, end) are frame `frame`'s rows from `frameRow` on.
struct Source {
    int begin;
    int end;
    int frame;
    int frameRow;
};

} // namespace

Q_DECLARE_METATYPE(SyntheticPage::Options)
Q_DECLARE_METATYPE(FixedBands)

class TestStitcher final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void offerKeepsOnlyFramesThatMoved();
    void nothingKeptComposesToNothing();
    void singleFrameComposesToItself_data();
    void singleFrameComposesToItself();
    void twoFramesOfHundredRowsShiftForty_data();
    void twoFramesOfHundredRowsShiftForty();
    void rowsNoFrameShowsStayTransparent();
    void imageHandedOutStaysAsItWas();
    void stitchesPagesToTheirTruth_data();
    void stitchesPagesToTheirTruth();
    void pageThatChangesAsItScrolls();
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
    QCOMPARE(stitcher.keptFrames(), 1);
    QCOMPARE(stitcher.lastSig(), firstSig);

    // Matched against the last kept frame, not the dropped ones.
    const Stitcher::Outcome moved = offer(150);
    QVERIFY(moved.kept);
    QCOMPARE(moved.shift, 150);
    QCOMPARE(stitcher.lastPage(), 150);
    QCOMPARE(stitcher.totalHeight(), 550);
    // The header is known from this first pair already.
    QCOMPARE(stitcher.lastBands().top, 30);
    QCOMPARE(stitcher.lastSig(), makeSignature(page.frame(400, 150)));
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
    QTest::addColumn<FixedBands>("bands");
    QTest::addColumn<QList<Source>>("sources");
    // The newest frame supplies every row it shows below its header band.
    QTest::newRow("no band") << FixedBands{} << QList<Source>{{0, 40, 0, 0}, {40, 140, 1, 0}};
    QTest::newRow("header band") << FixedBands{11, 0}
                                 << QList<Source>{{0, 51, 0, 0}, {51, 140, 1, 11}};
    // Rows only the older frame shows stay its own, footer band or not.
    QTest::newRow("footer band") << FixedBands{0, 70}
                                 << QList<Source>{{0, 40, 0, 0}, {40, 140, 1, 0}};
    // The older frame never supplies rows from its footer band that the newer
    // one shows, even inside the newer one's header band.
    QTest::newRow("header band down to the footer band")
        << FixedBands{70, 30} << QList<Source>{{0, 70, 0, 0}, {70, 140, 1, 30}};
}

void TestStitcher::twoFramesOfHundredRowsShiftForty() {
    QFETCH(FixedBands, bands);
    QFETCH(QList<Source>, sources);
    const QList<QImage> frames{markedFrame(0, 100), markedFrame(1, 100)};
    Stitcher stitcher;
    stitcher.appendFrame(frames[0], 100, fixtures::randomSignature(100, 1));
    stitcher.appendFrame(frames[1], 40, fixtures::randomSignature(100, 2), bands);
    QCOMPARE(stitcher.totalHeight(), 140);
    const QImage out = stitcher.composeImage();
    QCOMPARE(out.height(), 140);
    for (const Source& source : sources)
        for (int i = source.begin; i < source.end; ++i)
            QVERIFY2(sameRow(out, i, frames[source.frame], source.frameRow + i - source.begin),
                     qPrintable(QStringLiteral("row %1").arg(i)));
}

void TestStitcher::rowsNoFrameShowsStayTransparent() {
    const QList<QImage> frames{markedFrame(0, 100), markedFrame(1, 100)};
    Stitcher stitcher;
    stitcher.appendFrame(frames[0], 100, fixtures::randomSignature(100, 1));
    stitcher.appendFrame(frames[1], 130, fixtures::randomSignature(100, 2));
    const QImage out = stitcher.composeImage();
    QCOMPARE(out.height(), 230);
    QVERIFY(sameRow(out, 99, frames[0], 99));
    for (int i = 100; i < 130; ++i)
        QCOMPARE(out.pixel(3, i), QRgb(0));
    QVERIFY(sameRow(out, 130, frames[1], 0));
}

void TestStitcher::imageHandedOutStaysAsItWas() {
    // A frame that arrives after the result was handed out (the capture ends
    // while one is in flight) must not change that result.
    const SyntheticPage page(
        {.width = 240, .contentHeight = 1200, .headerHeight = 30, .footerHeight = 20, .seed = 8});
    Stitcher stitcher;
    stitcher.offer(page.frame(300, 0));
    stitcher.offer(page.frame(300, 180));
    const QImage early = stitcher.composeImage();
    const QImage earlyCopy = early.copy();
    QVERIFY(stitcher.offer(page.frame(300, 360)).kept);
    const QImage late = stitcher.composeImage();
    QCOMPARE(pixelDifference(early, earlyCopy), QString());
    QCOMPARE(pixelDifference(early, page.truth(300, {0, 180})), QString());
    QCOMPARE(pixelDifference(late, page.truth(300, {0, 180, 360})), QString());
}

void TestStitcher::stitchesPagesToTheirTruth_data() {
    QTest::addColumn<SyntheticPage::Options>("options");
    QTest::addColumn<int>("frameHeight");
    QTest::addColumn<QList<int>>("steps");
    using Options = SyntheticPage::Options;
    auto repeat = [](int step, int times) { return QList<int>(times, step); };
    const QColor dark(28, 32, 44);
    // Auto-scroll moves a page by about 0.6 of the area's height per step.
    const QList<int> auto480 = repeat(288, 7);
    QTest::newRow("plain page") << Options{} << 480 << auto480;
    QTest::newRow("header and footer")
        << Options{.headerHeight = 44, .footerHeight = 36} << 480 << auto480;
    QTest::newRow("header only") << Options{.headerHeight = 60} << 480 << auto480;
    QTest::newRow("footer only") << Options{.footerHeight = 50} << 480 << auto480;
    QTest::newRow("page end in a short last step")
        << Options{.headerHeight = 44, .footerHeight = 36} << 480 << QList<int>{288, 288, 288, 37};
    QTest::newRow("manual scrolling with pauses")
        << Options{.headerHeight = 44, .footerHeight = 36} << 480
        << QList<int>{120, 0, 75, 1, 0, 200, 0, 0, 160, 96, 240, 61, 250, 3, 0, 0};
    QTest::newRow("2x display, 1600 rows")
        << Options{.width = 800, .headerHeight = 128, .footerHeight = 96} << 1600
        << QList<int>{960, 960, 960, 960, 411};
    // A browser page seen going wrong: sticky header of 61 rows over 817, cards
    // of equal height, steps of 480.
    QTest::newRow("browser, cards under a sticky header")
        << Options{.width = 420, .headerHeight = 61, .sectionHeight = 212} << 817
        << repeat(480, 14);
    QTest::newRow("cards titled alike, steps of 0.8")
        << Options{.sectionHeight = 150} << 480 << repeat(384, 6);
    // Exactly equal cards: every card further is as good a match, and the
    // smallest shift is the true one.
    QTest::newRow("equal cards") << Options{.headerHeight = 44,
                                            .sectionHeight = 340,
                                            .titlesDiffer = false}
                                 << 480 << QList<int>{288, 288, 250, 288, 300, 288};
    // Bands of 40 % leave 0.6 of the area to the page: steps must stay below
    // that to overlap at all.
    QTest::newRow("header and footer, 40 % of the area")
        << Options{.headerHeight = 110, .footerHeight = 82} << 480 << repeat(168, 8);
    QTest::newRow("300 rows") << Options{.headerHeight = 36, .footerHeight = 24} << 300
                              << repeat(180, 8);
    QTest::newRow("300 rows, bands of 40 %") << Options{.headerHeight = 70, .footerHeight = 50}
                                             << 300 << QList<int>{100, 120, 90, 130, 100, 110, 143};
    QTest::newRow("slow scrolling under a header taller than a step")
        << Options{.headerHeight = 90, .footerHeight = 30} << 480
        << QList<int>{40, 55, 60, 45, 50, 41, 58, 60, 40, 52, 47, 60, 44, 59, 40, 53};
    QTest::newRow("scroll bar") << Options{.headerHeight = 44,
                                           .footerHeight = 36,
                                           .scrollBar = true}
                                << 480 << QList<int>{288, 288, 120, 60, 288, 200};
    QTest::newRow("dark header, small area")
        << Options{.width = 240, .headerHeight = 50, .headerColor = dark} << 200 << repeat(120, 10);
    QTest::newRow("dark header and footer")
        << Options{.headerHeight = 64, .footerHeight = 48, .headerColor = dark, .footerColor = dark}
        << 480 << repeat(288, 6);
}

void TestStitcher::stitchesPagesToTheirTruth() {
    QFETCH(SyntheticPage::Options, options);
    QFETCH(int, frameHeight);
    QFETCH(QList<int>, steps);
    const QList<int> positions = scrollPositions(steps);
    options.contentHeight = positions.last() + frameHeight;
    options.seed = quint32(steps.size() * 31 + options.headerHeight);
    const SyntheticPage page(options);
    Stitcher stitcher;
    QList<int> kept;
    for (int y : positions) {
        const Stitcher::Outcome outcome = stitcher.offer(page.frame(frameHeight, y));
        if (y == 0) {
            kept.append(y);
            continue;
        }
        const int moved = y - kept.last();
        // A frame moved by 2 rows or more is kept at exactly that shift; one that
        // did not move enough is dropped and the next is matched against the
        // last kept one.
        if (moved < 2)
            QVERIFY2(!outcome.kept, qPrintable(QStringLiteral("frame at %1").arg(y)));
        else
            QVERIFY2(outcome.kept && outcome.shift == moved,
                     qPrintable(QStringLiteral("frame at %1: shift %2, expected %3")
                                    .arg(y)
                                    .arg(outcome.shift)
                                    .arg(moved)));
        if (outcome.kept)
            kept.append(y);
    }
    QCOMPARE(stitcher.totalHeight(), kept.last() + frameHeight);
    const QImage out = stitcher.composeImage();
    QCOMPARE(pixelDifference(out, page.truth(frameHeight, kept)), QString());
}

// A picture on the page that changes from frame to frame (an animation, an
// advert): no shift is exact, the tolerant one is still the page's move, every
// row outside the picture is the page's own, and the picture's rows are each
// one frame's.
void TestStitcher::pageThatChangesAsItScrolls() {
    const QList<int> steps{288, 288, 288, 288, 150};
    const QList<int> positions = scrollPositions(steps);
    const SyntheticPage page({.contentHeight = positions.last() + 480, .headerHeight = 44});
    const QRect picture(40, 700, 200, 120); // in page rows, under the header
    QList<QImage> frames;
    Stitcher stitcher;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        QImage frame = page.frame(480, positions[i]);
        const QRect shown = picture.translated(0, -positions[i])
                                .intersected(QRect(0, 44, frame.width(), frame.height() - 44));
        for (int y = shown.top(); y <= shown.bottom(); ++y)
            for (int x = shown.left(); x <= shown.right(); ++x)
                frame.setPixel(x, y, qRgb(40 * int(i), 200 - 30 * int(i), (x + y + int(i)) % 256));
        frames.append(frame);
        const Stitcher::Outcome outcome = stitcher.offer(frame);
        if (i > 0)
            QCOMPARE(outcome.shift, steps[i - 1]);
    }
    const QImage out = stitcher.composeImage();
    const QImage truth = page.truth(480, positions);
    QCOMPARE(out.size(), truth.size());
    // The tall image's rows are the page's rows.
    for (int y = 0; y < out.height(); ++y) {
        if (y < picture.top() || y > picture.bottom()) {
            QVERIFY2(sameRow(out, y, truth, y), qPrintable(QStringLiteral("row %1").arg(y)));
            continue;
        }
        bool fromOneFrame = false;
        for (qsizetype k = 0; k < frames.size() && !fromOneFrame; ++k) {
            const int row = y - positions[k];
            fromOneFrame = row >= 44 && row < 480 && sameRow(out, y, frames[k], row);
        }
        QVERIFY2(fromOneFrame, qPrintable(QStringLiteral("row %1 of the picture").arg(y)));
    }
}

QTEST_GUILESS_MAIN(TestStitcher)
#include "test_stitcher.moc"
