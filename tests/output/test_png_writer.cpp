// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/PngWriter.h"
#include "support/SyntheticScreens.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTest>

namespace {

// Reads back through Qt's own PNG reader, so encodePng is checked against another implementation.
// Bytes that cannot be read give a null image.
QImage decode(const QByteArray& png) {
    QImage image;
    if (!image.loadFromData(png, "PNG"))
        return {};
    return image;
}

// Colour type from IHDR: 2 is RGB, 6 is RGBA.
int colourType(const QByteArray& png) {
    // The signature takes 8 bytes, the chunk length and name 4 each, width and height 4 each and
    // the bit depth 1, which puts the colour type at offset 25. Shorter data gives -1, which
    // matches no expected type.
    return png.size() > 25 ? int(uchar(png.at(25))) : -1;
}

// The fixed seed gives the same pixels in every run, so a failing row can be repeated.
QImage noise(QSize size, QImage::Format format, bool translucent, quint32 seed = 7) {
    QImage image(size, QImage::Format_ARGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // One draw feeds the whole pixel: the low three bytes become the colours and the top
            // byte the alpha where it is not forced. In row 0 of a translucent image, x = 0 gets
            // alpha 0, x = 3 gets 255, and x = 1 and 2 get the random byte.
            const quint32 v = rng.generate();
            // every third pixel fully transparent or opaque, starting with a
            // transparent one, so both ends of alpha show up even in 1 x 1
            const int alpha =
                !translucent ? 255 : (x % 3 == 0 ? (x / 3 + y) % 2 * 255 : int(v >> 24));
            px[x] = qRgba(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff), alpha);
        }
    }
    // Any precision lost to premultiplied or low-depth formats is lost here, before encoding, so
    // the tests can still ask for exact equality with this image.
    return image.convertToFormat(format);
}

// Text, chrome, flat areas and a noisy wallpaper: rows that repeat and rows
// that do not, for every filter type.
QImage screenLike(QSize size, QImage::Format format) {
    return synthetic::desktop(size, 3).convertToFormat(format);
}

// Uses the writer's default settings; the result is only the yardstick for the size test.
QByteArray qtPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

} // namespace

// Lets the enum travel through a QVariant, which the data columns and QFETCH need. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(PngFilters)

class TestPngWriter final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripsExactPixels_data() {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("expectedColourType");

        QTest::newRow("rgb32 screen") << screenLike({640, 360}, QImage::Format_RGB32) << 2;
        QTest::newRow("rgb32 odd width") << noise({333, 77}, QImage::Format_RGB32, false) << 2;
        QTest::newRow("argb32 translucent") << noise({257, 31}, QImage::Format_ARGB32, true) << 6;
        // The colour type follows the pixels and not the format: with every alpha at 255 the
        // channel is dropped, even though ARGB32 could hold one.
        QTest::newRow("argb32 opaque is written as rgb")
            << noise({64, 64}, QImage::Format_ARGB32, false) << 2;
        QTest::newRow("argb32 premultiplied translucent")
            << noise({101, 43}, QImage::Format_ARGB32_Premultiplied, true) << 6;
        QTest::newRow("argb32 premultiplied opaque")
            << screenLike({320, 200}, QImage::Format_ARGB32_Premultiplied) << 2;
        QTest::newRow("1x1 rgb") << noise({1, 1}, QImage::Format_RGB32, false) << 2;
        // The only pixel has x = 0 and y = 0, so its alpha is 0. Its colour must survive as well,
        // because the comparison covers all four channels.
        QTest::newRow("1x1 transparent") << noise({1, 1}, QImage::Format_ARGB32, true, 3) << 6;
        // With one pixel per row there is no left neighbour for a filter to use; the one-row image
        // below has no row above.
        QTest::newRow("tall 1x4000") << noise({1, 4000}, QImage::Format_RGB32, false) << 2;
        QTest::newRow("wide 4001x1") << noise({4001, 1}, QImage::Format_ARGB32, true) << 6;
        QTest::newRow("tall strip 7x1000 translucent")
            << noise({7, 1000}, QImage::Format_ARGB32, true) << 6;
        // A row holds 99 x 3 = 297 bytes, but QImage pads scan lines to a multiple of four, here
        // 300. The three extra bytes must not reach the file.
        QTest::newRow("rgb888") << noise({99, 50}, QImage::Format_RGB888, false) << 2;
        QTest::newRow("rgba8888 translucent")
            << noise({99, 50}, QImage::Format_RGBA8888, true) << 6;
        QTest::newRow("rgba8888 premultiplied")
            << noise({99, 50}, QImage::Format_RGBA8888_Premultiplied, true) << 6;
        QTest::newRow("rgb16") << screenLike({200, 120}, QImage::Format_RGB16) << 2;
        QTest::newRow("grayscale8") << screenLike({200, 120}, QImage::Format_Grayscale8) << 2;
        QTest::newRow("indexed8") << screenLike({200, 120}, QImage::Format_Indexed8) << 2;
        // At one bit per pixel, 203 pixels fill 25 bytes and 3 bits of the next, so the last byte
        // of a row is only partly used.
        QTest::newRow("mono") << screenLike({203, 50}, QImage::Format_Mono) << 2;
        QTest::newRow("argb4444 premultiplied")
            << noise({65, 33}, QImage::Format_ARGB4444_Premultiplied, true) << 6;
    }

    void roundTripsExactPixels() {
        QFETCH(QImage, image);
        QFETCH(int, expectedColourType);
        QVERIFY(!image.isNull());

        const QByteArray png = encodePng(image);
        QCOMPARE(colourType(png), expectedColourType);
        const QImage decoded = decode(png);
        QVERIFY(!decoded.isNull());
        QCOMPARE(decoded.size(), image.size());
        // Compared as straight ARGB: what the file means, whatever QImage
        // format either side happens to be in.
        QCOMPARE(decoded.convertToFormat(QImage::Format_ARGB32),
                 image.convertToFormat(QImage::Format_ARGB32));
    }

    void everyFilterAndLevelRoundTrips_data() {
        QTest::addColumn<PngFilters>("filters");
        QTest::addColumn<int>("level");
        QTest::addColumn<QImage>("image");
        const QImage screen = screenLike({480, 270}, QImage::Format_RGB32);
        const QImage translucent = noise({97, 61}, QImage::Format_ARGB32, true);
        const std::pair<const char*, PngFilters> filters[] = {
            {"none", PngFilters::None},
            {"sub", PngFilters::Sub},
            {"up", PngFilters::Up},
            {"average", PngFilters::Average},
            {"paeth", PngFilters::Paeth},
            {"adaptive fast", PngFilters::AdaptiveFast},
            {"adaptive", PngFilters::Adaptive}};
        // Seven filters at four levels on two images make 56 rows, covering both the RGB and the
        // RGBA layout for each setting.
        for (const auto& [name, f] : filters) {
            for (int level : {0, 1, 2, 3}) {
                QTest::addRow("%s level %d screen", name, level) << f << level << screen;
                QTest::addRow("%s level %d translucent", name, level) << f << level << translucent;
            }
        }
        QTest::newRow("level out of range is clamped") << PngFilters::Up << 99 << screen;
    }

    void everyFilterAndLevelRoundTrips() {
        QFETCH(PngFilters, filters);
        QFETCH(int, level);
        QFETCH(QImage, image);
        // A failed decode needs no check of its own: the null image it gives is unequal to the
        // source.
        const QImage decoded = decode(encodePng(image, {level, filters}));
        QCOMPARE(decoded.convertToFormat(QImage::Format_ARGB32),
                 image.convertToFormat(QImage::Format_ARGB32));
    }

    void oneTranslucentPixelKeepsAlpha() {
        QImage image = screenLike({300, 100}, QImage::Format_ARGB32);
        // This is the very last pixel and only one step below opaque, so a search for translucency
        // that stops early or allows a tolerance would lose it.
        image.setPixel(299, 99, qRgba(10, 20, 30, 254));
        const QByteArray png = encodePng(image);
        QCOMPARE(colourType(png), 6);
        QCOMPARE(decode(png).pixel(299, 99), qRgba(10, 20, 30, 254));
    }

    void keepsResolutionAndColourSpace_data() {
        QTest::addColumn<QColorSpace>("space");
        QTest::newRow("none") << QColorSpace();
        QTest::newRow("sRGB") << QColorSpace(QColorSpace::SRgb);
        QTest::newRow("Display P3 as ICC profile") << QColorSpace(QColorSpace::DisplayP3);
    }

    void keepsResolutionAndColourSpace() {
        QFETCH(QColorSpace, space);
        QImage image = noise({20, 10}, QImage::Format_RGB32, false);
        image.setColorSpace(space);
        // PNG stores whole pixels per metre, and 144 / 0.0254 rounds to 5669, so the value can
        // come back exactly.
        image.setDotsPerMeterX(5669); // 144 dpi: a capture at scale 2
        image.setDotsPerMeterY(5669);
        const QImage decoded = decode(encodePng(image));
        QCOMPARE(decoded.dotsPerMeterX(), 5669);
        QCOMPARE(decoded.dotsPerMeterY(), 5669);
        // Comparing validity also catches an image without a colour space that gains one on the
        // way.
        QCOMPARE(decoded.colorSpace().isValid(), space.isValid());
        if (space.isValid())
            QCOMPARE(decoded.colorSpace().primaries(), space.primaries());
    }

    // A null image has no size to put in a header, so the result is empty and not a file without
    // pixels.
    void nullImageGivesNoBytes() { QVERIFY(encodePng(QImage()).isEmpty()); }

    // Speed is the benchmark's business; size is a property of the output and
    // is held here against Qt's writer on the same screen.
    void sizeStaysCloseToQtsWriter() {
        const QImage screen = synthetic::desktop({1920, 1080}, 5);
        const double ratio = double(encodePng(screen).size()) / double(qtPng(screen).size());
        // The file may be at most 15 % larger than Qt's, so 1,000,000 bytes there allow 1,150,000
        // here. A smaller file passes at any ratio, and a failure prints the ratio.
        QVERIFY2(ratio <= 1.15, qPrintable(QString::number(ratio)));
    }
};

QTEST_MAIN(TestPngWriter)
#include "test_png_writer.moc"
