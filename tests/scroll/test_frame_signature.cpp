// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll/ByteKernels.h"
#include "scroll/FrameSignature.h"

#include "SignatureFixtures.h"
#include "SyntheticPage.h"

#include <QPainter>
#include <QTest>

using fixtures::S;

namespace {

// Checks the frame signatures, the byte kernels under them, and the search for the shift between
// two frames. Most search tests cut two frames from a synthetic page at known scroll positions,
// turn them into signatures and expect the difference back. Where exact scores matter, such as
// ties and thresholds, signatures are built by hand from fixtures, so that full and coarse rows
// can be set independently. The last tests cover bands that stay put while the page moves, and how
// a known shift narrows them to the header.
QImage filled(int width, int height, QRgb color, QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, format);
    image.fill(color);
    return image;
}

// Signature rows lie one after another, S bytes each, so row r starts at r x S.
QByteArray row(const FrameSignature& signature, int r) {
    return signature.data().mid(qsizetype(r) * S, S);
}

} // namespace

// The data tables below carry these structs as columns, and QVariant can hold them only as known
// metatypes.
Q_DECLARE_METATYPE(SyntheticPage::Options)
Q_DECLARE_METATYPE(FixedBands)

class TestFrameSignature final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs a slot ending in _data first and then calls the slot of the same name once for
    // each row it added. The two names must stay in step, or the test runs without its table.
    void sumAbsDiffMatchesPortableLoop_data();
    void sumAbsDiffMatchesPortableLoop();
    void luminanceSumMatchesPortableLoop_data();
    void luminanceSumMatchesPortableLoop();

    void signatureSizes_data();
    void signatureSizes();
    void greyOfUniformFrames_data();
    void greyOfUniformFrames();
    void rightFivePercentIsIgnored_data();
    void rightFivePercentIsIgnored();
    void everyFrameRowHasItsOwnSignatureRow();
    void columnsAreBoxesOfTheCroppedWidth();
    void pixelFormatDoesNotMatter_data();
    void pixelFormatDoesNotMatter();

    void findsShiftOnPages_data();
    void findsShiftOnPages();
    void scrollBarDoesNotDisturbMatching();
    void noSearch_data();
    void noSearch();
    void unchangedThreshold_data();
    void unchangedThreshold();
    void seventeenRowsSearchOnlyShiftOne();
    void contentMovedByOneRowYieldsOne();
    void coarseTieGoesToSmallerShift();
    void fineTieGoesToSmallerShift();
    void contentFromAboveStillGetsADownwardShift();

    void findsShiftPastFixedBands_data();
    void findsShiftPastFixedBands();
    void findsShiftHalfwayBetweenCoarseRows();
    void fixedBandsOfTwoFrames_data();
    void fixedBandsOfTwoFrames();
    void headerRowsOnceTheShiftIsKnown_data();
    void headerRowsOnceTheShiftIsKnown();
};

void TestFrameSignature::sumAbsDiffMatchesPortableLoop_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("offset");
    // The lengths lie at and around multiples of 16 and 48, where a loop over blocks hands over to
    // its remainder. The offset of 3 moves the start off an aligned address.
    for (int length : {0, 1, 15, 16, 17, 31, 32, 33, 47, 48, 48 * 9, 48 * 1600 + 5})
        for (int offset : {0, 3})
            QTest::addRow("%d bytes at +%d", length, offset) << length << offset;
}

void TestFrameSignature::sumAbsDiffMatchesPortableLoop() {
    QFETCH(int, length);
    QFETCH(int, offset);
    // Both buffers hold offset more bytes than are compared, so the shifted range still ends at
    // their last byte. Different seeds keep the two from being equal.
    const QByteArray a = fixtures::randomBytes(length + offset, 7);
    const QByteArray b = fixtures::randomBytes(length + offset, 8);
    auto p = [&](const QByteArray& bytes) {
        return reinterpret_cast<const uchar*>(bytes.constData()) + offset;
    };
    // This plain sum is the reference for both versions, so an error shared by the two kernels
    // still shows.
    quint64 expected = 0;
    for (int i = 0; i < length; ++i)
        expected += quint64(std::abs(int(p(a)[i]) - int(p(b)[i])));
    QCOMPARE(ByteKernels::portable::sumAbsDiff(p(a), p(b), length), expected);
    QCOMPARE(ByteKernels::sumAbsDiff(p(a), p(b), length), expected);
    // Extremes both ways round, where a saturating or signed difference breaks.
    const QByteArray white(length, char(255));
    const QByteArray black(length, '\0');
    auto u = [](const QByteArray& bytes) { return reinterpret_cast<const uchar*>(bytes.data()); };
    QCOMPARE(ByteKernels::sumAbsDiff(u(white), u(black), length), quint64(255) * length);
    QCOMPARE(ByteKernels::sumAbsDiff(u(black), u(white), length), quint64(255) * length);
}

void TestFrameSignature::luminanceSumMatchesPortableLoop_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("white");
    // Counts such as 3, 5, 47 and 2281 are not multiples of 4, so they leave pixels over after any
    // block of four.
    for (int count : {0, 1, 3, 4, 5, 8, 47, 48, 2281})
        QTest::addRow("%d pixels", count) << count << false;
    // The largest sum a box can reach without overflow.
    QTest::addRow("32768 white pixels") << 32768 << true;
}

void TestFrameSignature::luminanceSumMatchesPortableLoop() {
    QFETCH(int, count);
    QFETCH(bool, white);
    // The random bytes fill the alpha channel too, while the expected sum leaves it out, so a
    // kernel that counted alpha would fail.
    const QByteArray bytes =
        white ? QByteArray(qsizetype(count) * 4, char(255)) : fixtures::randomBytes(count * 4, 11);
    const auto* pixels = reinterpret_cast<const quint32*>(bytes.constData());
    // The weights 77, 150 and 29 add up to 256, so a white pixel counts 255 x 256 = 65280. The
    // 32768 white pixels then give 2139095040, just below 2^31.
    quint64 expected = 0;
    for (int i = 0; i < count; ++i)
        expected += 77 * quint64(qRed(pixels[i])) + 150 * quint64(qGreen(pixels[i])) +
                    29 * quint64(qBlue(pixels[i]));
    QCOMPARE(quint64(ByteKernels::portable::luminanceSum(pixels, count)), expected);
    QCOMPARE(quint64(ByteKernels::luminanceSum(pixels, count)), expected);
}

void TestFrameSignature::signatureSizes_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("coarseRows");
    // The coarse count is the height divided by 4, rounded down but at least 1: 7 rows give 1, 19
    // give 4 and 1601 give 400. Even an empty frame has one coarse row.
    QTest::newRow("no rows") << 0 << 1;
    QTest::newRow("1 row") << 1 << 1;
    QTest::newRow("3 rows") << 3 << 1;
    QTest::newRow("4 rows") << 4 << 1;
    QTest::newRow("7 rows") << 7 << 1;
    QTest::newRow("8 rows") << 8 << 2;
    QTest::newRow("19 rows") << 19 << 4;
    QTest::newRow("1601 rows") << 1601 << 400;
}

void TestFrameSignature::signatureSizes() {
    QFETCH(int, height);
    QFETCH(int, coarseRows);
    const FrameSignature sig = makeSignature(filled(50, height, 0xff808080));
    QCOMPARE(sig.rows(), height);
    QCOMPARE(sig.data().size(), qsizetype(height) * S);
    QCOMPARE(sig.coarseRows(), coarseRows);
    QCOMPARE(sig.coarse().size(), qsizetype(coarseRows) * S);
    // A frame without rows has no pixels to average, so the value of its single coarse row is left
    // open.
    if (height > 0)
        QVERIFY(sig.coarse().count(char(128)) == sig.coarse().size());
}

void TestFrameSignature::greyOfUniformFrames_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QRgb>("color");
    QTest::addColumn<int>("grey");
    QTest::newRow("white") << 300 << QRgb(0xffffffff) << 255;
    QTest::newRow("black") << 300 << QRgb(0xff000000) << 0;
    QTest::newRow("mid grey") << 300 << QRgb(0xff808080) << 128;
    // Green gives 150 x 255 / 256 = 149.4 and blue 29 x 255 / 256 = 28.9, so the expected 149 and
    // 29 also pin down rounding to nearest.
    QTest::newRow("green weighs most") << 300 << QRgb(0xff00ff00) << 149;
    QTest::newRow("blue weighs least") << 300 << QRgb(0xff0000ff) << 29;
    // These frames have fewer pixels than the signature has samples across, and 95 % of one pixel
    // truncates to none; the grey must still be that of the frame.
    QTest::newRow("1 pixel wide") << 1 << QRgb(0xffffffff) << 255;
    QTest::newRow("2 pixels wide") << 2 << QRgb(0xff808080) << 128;
    QTest::newRow("30 pixels wide") << 30 << QRgb(0xffffffff) << 255;
}

void TestFrameSignature::greyOfUniformFrames() {
    QFETCH(int, width);
    QFETCH(QRgb, color);
    QFETCH(int, grey);
    const FrameSignature sig = makeSignature(filled(width, 9, color));
    QCOMPARE(sig.data(), QByteArray(9 * S, char(grey)));
    // Nine rows make two coarse rows, so the ninth row must not add a third.
    QCOMPARE(sig.coarse(), QByteArray(2 * S, char(grey)));
}

void TestFrameSignature::rightFivePercentIsIgnored_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("firstBlackColumn");
    QTest::addColumn<bool>("seen");
    // 0.95 x 1000 = 950 and 0.95 x 333 = 316.35, truncated to 316.
    QTest::newRow("1000 wide, black from 950") << 1000 << 950 << false;
    // One column further left, the black reaches the last column that counts, so the last sample
    // must darken.
    QTest::newRow("1000 wide, black from 949") << 1000 << 949 << true;
    QTest::newRow("333 wide, black from 316") << 333 << 316 << false;
    QTest::newRow("333 wide, black from 315") << 333 << 315 << true;
}

void TestFrameSignature::rightFivePercentIsIgnored() {
    QFETCH(int, width);
    QFETCH(int, firstBlackColumn);
    QFETCH(bool, seen);
    QImage frame = filled(width, 12, 0xffffffff);
    // The temporary painter ends with this statement, so the image is no longer being painted on
    // when its signature is made.
    QPainter(&frame).fillRect(firstBlackColumn, 0, width - firstBlackColumn, 12, Qt::black);
    const FrameSignature sig = makeSignature(frame);
    QCOMPARE(uchar(sig.data()[S - 1]) < 255, seen);
    // The other samples must stay white in both cases, which shows that the black reaches no box
    // but the last.
    QCOMPARE(sig.data().left(S - 1), QByteArray(S - 1, char(255)));
}

void TestFrameSignature::everyFrameRowHasItsOwnSignatureRow() {
    QImage frame = filled(200, 16, 0xffffffff);
    // A line one row high would be lost or smeared if signature rows were averages of several
    // frame rows.
    QPainter(&frame).fillRect(0, 9, 200, 1, Qt::black);
    const FrameSignature sig = makeSignature(frame);
    for (int r = 0; r < 16; ++r)
        QCOMPARE(row(sig, r), QByteArray(S, char(r == 9 ? 0 : 255)));
    // Coarse rows 0..3 cover frame rows 0-3, 4-7, 8-11, 12-15: one black row in
    // four gives three quarters of white, 191.25.
    QCOMPARE(sig.coarse().mid(2 * S, S), QByteArray(S, char(191)));
    // The other three coarse rows stay pure white, so the black row counts in its own group of
    // four only.
    QCOMPARE(sig.coarse().count(char(255)), 3 * S);
}

void TestFrameSignature::columnsAreBoxesOfTheCroppedWidth() {
    // 960 x 0.95 = 912 columns, 19 per sample: a black left half of the crop
    // gives exactly 24 black and 24 white samples.
    QImage frame = filled(960, 10, 0xffffffff);
    // 24 samples of 19 columns end at column 456, so the edge of the black falls exactly between
    // two boxes.
    QPainter(&frame).fillRect(0, 0, 456, 10, Qt::black);
    const FrameSignature sig = makeSignature(frame);
    QCOMPARE(row(sig, 5), QByteArray(24, '\0') + QByteArray(24, char(255)));
    // One more black column is a nineteenth of the next sample: 255 x 18 / 19.
    QPainter(&frame).fillRect(456, 0, 1, 10, Qt::black);
    // The exact value is 241.6, so 242 shows that samples are rounded and not truncated.
    QCOMPARE(uchar(row(makeSignature(frame), 5)[24]), uchar(242));
}

void TestFrameSignature::pixelFormatDoesNotMatter_data() {
    QTest::addColumn<QImage::Format>("format");
    // The formats differ in bytes per pixel and in channel order, so their rows cannot all be read
    // as the same 32-bit values.
    QTest::newRow("ARGB32") << QImage::Format_ARGB32;
    QTest::newRow("ARGB32 premultiplied") << QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("RGB888") << QImage::Format_RGB888;
    QTest::newRow("RGBA8888") << QImage::Format_RGBA8888;
}

void TestFrameSignature::pixelFormatDoesNotMatter() {
    QFETCH(QImage::Format, format);
    // The page is opaque, so going to a premultiplied format and back loses no colour.
    const QImage frame = SyntheticPage({.width = 250, .contentHeight = 400}).frame(300, 20);
    QCOMPARE(makeSignature(frame.convertToFormat(format)), makeSignature(frame));
}

void TestFrameSignature::findsShiftOnPages_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("frameHeight");
    QTest::addColumn<int>("header");
    QTest::addColumn<int>("footer");
    QTest::addColumn<QList<int>>("shifts");
    // A plain page is matched up to the largest shift searched (rows - rows / 8);
    // with fixed bands, which mismatch at the true shift, up to the 0.6 of the
    // height that one auto-scroll step moves.
    const QList<int> small{3, 5, 9, 17};
    // The largest shift here is the limit itself, 480 - 480 / 8 = 420.
    QTest::newRow("480 rows, plain page")
        << 360 << 480 << 0 << 0 << (small + QList<int>{64, 150, 288, 401, 420});
    QTest::newRow("480 rows, header and footer")
        << 360 << 480 << 44 << 36 << (small + QList<int>{64, 150, 288});
    // For 130 rows the limit is 130 - 16 = 114, and 78 is 0.6 of the height.
    QTest::newRow("130 rows") << 200 << 130 << 0 << 0 << QList<int>{4, 50, 78, 114};
    QTest::newRow("1600 rows, header and footer")
        << 600 << 1600 << 120 << 96 << QList<int>{2, 4, 31, 300, 960};
}

void TestFrameSignature::findsShiftOnPages() {
    QFETCH(int, width);
    QFETCH(int, frameHeight);
    QFETCH(int, header);
    QFETCH(int, footer);
    QFETCH(QList<int>, shifts);
    // Twice the frame height plus 200 leaves room for the start at 100 and the largest shift: 100
    // + 420 + 480 = 1000 of 1160 rows. A shorter page would break the assertion in frame().
    const SyntheticPage page({.width = width,
                              .contentHeight = 2 * frameHeight + 200,
                              .headerHeight = header,
                              .footerHeight = footer,
                              .seed = quint32(frameHeight)});
    const FrameSignature before = makeSignature(page.frame(frameHeight, 100));
    for (int shift : shifts)
        QCOMPARE(findShift(before, makeSignature(page.frame(frameHeight, 100 + shift))), shift);
}

void TestFrameSignature::scrollBarDoesNotDisturbMatching() {
    // The bar takes columns 388 to 399, while the signature reads only the first 380 of 400, so
    // the moving thumb does not enter it. A page narrower than 240 would let the bar into the last
    // samples.
    const SyntheticPage page({.width = 400, .contentHeight = 2000, .scrollBar = true, .seed = 5});
    const FrameSignature before = makeSignature(page.frame(480, 0));
    for (int shift : {2, 40, 288})
        QCOMPARE(findShift(before, makeSignature(page.frame(480, shift))), shift);
}

void TestFrameSignature::noSearch_data() {
    QTest::addColumn<FrameSignature>("previous");
    QTest::addColumn<FrameSignature>("current");
    const FrameSignature page = makeSignature(SyntheticPage({.seed = 3}).frame(300, 0));
    QTest::newRow("identical frames") << page << page;
    QTest::newRow("different heights")
        << fixtures::randomSignature(40, 1) << fixtures::randomSignature(41, 2);
    QTest::newRow("8 rows") << fixtures::randomSignature(8, 1) << fixtures::randomSignature(8, 2);
    QTest::newRow("10 rows that differ")
        << fixtures::randomSignature(10, 1) << fixtures::randomSignature(10, 2);
    // 16 rows is the tallest frame that is not searched; the test with 17 rows below covers the
    // other side of that limit.
    QTest::newRow("16 rows that differ")
        << fixtures::randomSignature(16, 1) << fixtures::randomSignature(16, 2);
}

void TestFrameSignature::noSearch() {
    QFETCH(FrameSignature, previous);
    QFETCH(FrameSignature, current);
    // The result 0 covers equal frames as well as frames that could not be compared, so it does
    // not tell the two apart.
    QCOMPARE(findShift(previous, current), 0);
}

void TestFrameSignature::unchangedThreshold_data() {
    QTest::addColumn<int>("changedBytes");
    QTest::addColumn<bool>("searched");
    // 40 rows x 48 = 1920 bytes; bytes that differ by 3 give a mean of 1.5 at 960.
    QTest::newRow("mean 1.5") << 960 << true;
    QTest::newRow("mean just under 1.5") << 959 << false;
}

void TestFrameSignature::unchangedThreshold() {
    QFETCH(int, changedBytes);
    QFETCH(bool, searched);
    // Flat rows make the mean difference depend only on how many bytes are changed below.
    const FrameSignature previous = fixtures::uniformRows(40, [](int) { return 100; });
    QByteArray data = previous.data();
    // Every second byte is changed, so 960 changes end at byte 1918 of 1920 and are spread evenly
    // over the rows.
    for (int i = 0; i < changedBytes; ++i)
        data[i * 2] = char(103);
    const FrameSignature current(40, data, previous.coarseRows(), previous.coarse());
    // Flat rows match equally well at many shifts, so only whether a search took place is checked,
    // not which shift it gave.
    QCOMPARE(findShift(previous, current) > 0, searched);
}

void TestFrameSignature::seventeenRowsSearchOnlyShiftOne() {
    // The two frames are unrelated, so 1 is no real match but the only shift there is to choose.
    QCOMPARE(findShift(fixtures::randomSignature(17, 1), fixtures::randomSignature(17, 2)), 1);
    // 19 rows: coarse search skipped (4 coarse rows), window 1...3.
    const FrameSignature previous = fixtures::randomSignature(19, 3);
    const FrameSignature current(19, previous.data().mid(3 * S), 4, {});
    QCOMPARE(findShift(previous, current), 3);
}

void TestFrameSignature::contentMovedByOneRowYieldsOne() {
    // One row is a quarter of a coarse row, so the coarse rows alone cannot express this shift and
    // the fine search has to find it.
    const SyntheticPage page({.width = 300, .contentHeight = 800, .seed = 9});
    QCOMPARE(findShift(makeSignature(page.frame(240, 100)), makeSignature(page.frame(240, 101))),
             1);
}

void TestFrameSignature::coarseTieGoesToSmallerShift() {
    // Coarse rows repeat every 3 rows, so coarse shifts 3, 6, 9... all score 0.
    // The full signatures score every shift alike, so the answer is the lowest
    // shift of the fine window, which tells the coarse pick: 3 x 160 / 40 - 8 = 4.
    auto coarse = [](int r) { return (r % 3) * 70; };
    const FrameSignature previous = fixtures::uniformRows(
        160, [](int) { return 0; }, coarse);
    // Full rows of 10 against 0 differ by 10 at any shift: enough to count as changed, yet no help
    // in choosing. A coarse pick of 6 would open the window at 6 x 4 - 8 = 16 instead.
    const FrameSignature current = fixtures::uniformRows(
        160, [](int) { return 10; }, [&](int r) { return coarse(r); });
    QCOMPARE(findShift(previous, current), 4);
}

void TestFrameSignature::fineTieGoesToSmallerShift() {
    // Rows repeat every 3 rows and the current frame starts 2 rows on, so shifts
    // 2, 5, 8 and 11 of the window 1...12 all score 0.
    auto page = [](int r) { return (r % 3) * 90; };
    // The coarse rows are 0 here and 9 in the current frame, so the coarse shifts tie as well and
    // the smallest sets the window.
    const FrameSignature previous = fixtures::uniformRows(40, page, [](int) { return 0; });
    const FrameSignature current = fixtures::uniformRows(
        40, [&](int r) { return page(r + 2); }, [](int) { return 9; });
    QCOMPARE(findShift(previous, current), 2);
}

void TestFrameSignature::contentFromAboveStillGetsADownwardShift() {
    const SyntheticPage page({.width = 300, .contentHeight = 1200, .seed = 4});
    // The view goes up by 150 rows, but the search knows only downward shifts. It returns its best
    // candidate, between 1 and 300 - 37 = 263, so a caller cannot recognise upward scrolling from
    // the result.
    const int shift =
        findShift(makeSignature(page.frame(300, 400)), makeSignature(page.frame(300, 250)));
    QVERIFY2(shift >= 1 && shift <= 300 - 300 / 8, qPrintable(QString::number(shift)));
}

void TestFrameSignature::findsShiftPastFixedBands_data() {
    QTest::addColumn<SyntheticPage::Options>("options");
    QTest::addColumn<int>("frameHeight");
    QTest::addColumn<QList<int>>("shifts");
    using Options = SyntheticPage::Options;
    const QColor dark(20, 24, 32);
    // None of these shifts is a multiple of the card period of 212, so a match of cards with their
    // neighbours would show up as a wrong answer.
    QTest::newRow("browser: header 61 over 817 rows, cards")
        << Options{.width = 420, .headerHeight = 61, .sectionHeight = 212} << 817
        << QList<int>{30, 250, 480, 600};
    QTest::newRow("dark header and footer, 40 % of 300 rows") << Options{.width = 240,
                                                                         .headerHeight = 70,
                                                                         .footerHeight = 50,
                                                                         .headerColor = dark,
                                                                         .footerColor = dark}
                                                              << 300 << QList<int>{2, 9, 60, 143};
    // Each step is smaller than the header, so part of the header in one frame is compared with
    // another part of it in the other.
    QTest::newRow("header taller than the step")
        << Options{.headerHeight = 120} << 480 << QList<int>{3, 40, 60, 100};
    // Cards 400 rows apart make shifts 5 and 405 fit equally well, and both lie within the limit
    // of 420, so the smaller one has to win.
    QTest::newRow("equal cards, the true shift is the smallest")
        << Options{.sectionHeight = 400, .titlesDiffer = false} << 480 << QList<int>{5, 288, 384};
}

void TestFrameSignature::findsShiftPastFixedBands() {
    QFETCH(SyntheticPage::Options, options);
    QFETCH(int, frameHeight);
    QFETCH(QList<int>, shifts);
    // The fetched options are a local copy, so the height can be set here for each table row; it
    // overrides any value given in the table.
    options.contentHeight = 2 * frameHeight + 200;
    const SyntheticPage page(options);
    const FrameSignature before = makeSignature(page.frame(frameHeight, 100));
    for (int shift : shifts) {
        const int found = findShift(before, makeSignature(page.frame(frameHeight, 100 + shift)));
        // The message names the shift, because one table row runs through several of them.
        QVERIFY2(found == shift, qPrintable(QStringLiteral("%1 for %2").arg(found).arg(shift)));
    }
}

void TestFrameSignature::findsShiftHalfwayBetweenCoarseRows() {
    // 180 page rows between bands of 40 % of 300 rows, moved by 110 (27.5
    // coarse rows): on the stored coarse rows, lines of text meet boxes half off
    // them and three wrong shifts scored better; a page seen going wrong.
    const SyntheticPage page(
        {.width = 360, .contentHeight = 1093, .headerHeight = 70, .footerHeight = 50, .seed = 489});
    // The width and the seed decide how the content is drawn, so changing either gives another
    // page and loses this case.
    QCOMPARE(findShift(makeSignature(page.frame(300, 540)), makeSignature(page.frame(300, 650))),
             110);
}

void TestFrameSignature::fixedBandsOfTwoFrames_data() {
    QTest::addColumn<FrameSignature>("previous");
    QTest::addColumn<FrameSignature>("current");
    QTest::addColumn<FixedBands>("bands");
    // Rows 0..5 and 16..19 keep their grey; rows 6..15 change; row 10 is the
    // same again but lies between changed rows.
    auto before = [](int r) { return r * 10; };
    auto after = [&](int r) { return (r >= 6 && r < 16 && r != 10) ? r * 10 + 50 : before(r); };
    // The top band is rows 0 to 5 and the bottom band rows 16 to 19. The unchanged row 10 belongs
    // to neither, since bands are counted inwards from the edges.
    QTest::newRow("header and footer") << fixtures::uniformRows(20, before)
                                       << fixtures::uniformRows(20, after) << FixedBands{6, 4};
    // Below the unchanged mean a row is the same; at it, it changed.
    auto nudged = [](int by) {
        // Odd and even rows swap their greys against the steady frame, a difference of 190, so row
        // 0 alone can count as fixed.
        return [by](int r) { return r == 0 ? 100 + by : (r % 2 ? 30 : 220); };
    };
    const FrameSignature steady =
        fixtures::uniformRows(20, [](int r) { return r == 0 ? 100 : (r % 2 ? 220 : 30); });
    // A difference of 1 is below the threshold of 1.5 and one of 2 is above it, so the top band
    // changes from 1 row to 0.
    QTest::newRow("mean difference 1")
        << steady << fixtures::uniformRows(20, nudged(1)) << FixedBands{1, 0};
    QTest::newRow("mean difference 2")
        << steady << fixtures::uniformRows(20, nudged(2)) << FixedBands{0, 0};
    // When nothing changed, the whole height goes to the top band and the bottom gets 0, so no row
    // is counted twice.
    QTest::newRow("identical") << steady << steady << FixedBands{20, 0};
    QTest::newRow("other height") << steady << fixtures::uniformRows(21, nudged(0)) << FixedBands{};
}

void TestFrameSignature::fixedBandsOfTwoFrames() {
    QFETCH(FrameSignature, previous);
    QFETCH(FrameSignature, current);
    QFETCH(FixedBands, bands);
    const FixedBands found = fixedBands(previous, current);
    // The members are compared one by one, so a failure tells which band is wrong.
    QCOMPARE(found.top, bands.top);
    QCOMPARE(found.bottom, bands.bottom);
}

void TestFrameSignature::headerRowsOnceTheShiftIsKnown_data() {
    QTest::addColumn<int>("header");
    QTest::addColumn<int>("shift");
    QTest::addColumn<QColor>("headerColor");
    // Wider or narrower than the step, light or dark: the header's rows are all
    // found, however many page rows below it look alike in both frames.
    QTest::newRow("header 44, shift 288") << 44 << 288 << QColor(226, 232, 242);
    // The header is three times as tall as the step, so most of its rows overlap header rows even
    // after the shift.
    QTest::newRow("header 120, shift 40") << 120 << 40 << QColor(226, 232, 242);
    QTest::newRow("dark header 90, shift 6") << 90 << 6 << QColor(20, 24, 32);
}

void TestFrameSignature::headerRowsOnceTheShiftIsKnown() {
    QFETCH(int, header);
    QFETCH(int, shift);
    QFETCH(QColor, headerColor);
    // Seed 14 starts the page with a picture: its rows look alike at the same
    // place in two frames for a while, which the band found first includes.
    const SyntheticPage page({.width = 360,
                              .contentHeight = 1500,
                              .headerHeight = header,
                              .headerColor = headerColor,
                              .seed = 14});
    // Three scroll positions put different page rows under the header. The furthest view ends at
    // 400 + 288 + 436 = 1124, inside the 1500 content rows.
    for (int y : {0, 130, 400}) {
        const FrameSignature previous = makeSignature(page.frame(480, y));
        const FrameSignature current = makeSignature(page.frame(480, y + shift));
        const FixedBands bands = fixedBands(previous, current);
        // The band may be too tall, because page rows right below the header can look alike in
        // both frames, but it must not be shorter than the header.
        QVERIFY(bands.top >= header);
        // With the shift known, the band has to shrink to exactly the header: page rows have moved
        // by that shift, while header rows have stayed in place.
        QCOMPARE(headerRows(previous, current, bands, shift), header);
    }
}

// Starts a core application without a GUI. Painting shapes on a QImage works without one, whereas
// drawing real text would need fonts and so a GUI application.
QTEST_GUILESS_MAIN(TestFrameSignature)
#include "test_frame_signature.moc"
