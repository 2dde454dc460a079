// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG writer on any image: Qt's own decoder must read back every pixel as
// Qt converts it to 8-bit RGBA, with an alpha channel exactly when some pixel
// is not opaque.

#include "FuzzCheck.h"
#include "FuzzInput.h"

#include "output/PngWriter.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// An input byte picks the entry by its remainder, so reordering this list changes what a saved
// input reproduces. A format whose bytes Qt restricts also needs a case in makeValid.
constexpr std::array formats{
    QImage::Format_RGB32,
    QImage::Format_ARGB32,
    QImage::Format_ARGB32_Premultiplied,
    QImage::Format_RGB888,
    QImage::Format_BGR888,
    QImage::Format_RGBA8888,
    QImage::Format_RGBA8888_Premultiplied,
    QImage::Format_RGBX8888,
    QImage::Format_RGB16,
    QImage::Format_Grayscale8,
    QImage::Format_Grayscale16,
    QImage::Format_RGBA64,
    QImage::Format_Indexed8,
    QImage::Format_Mono,
};

constexpr std::array filters{PngFilters::None,    PngFilters::Sub,   PngFilters::Up,
                             PngFilters::Average, PngFilters::Paeth, PngFilters::AdaptiveFast,
                             PngFilters::Adaptive};

// Bytes that Qt's formats do not allow are made valid: an opaque filler byte
// where the format has one, colour no larger than alpha where it is
// premultiplied, a colour table entry for every index.
void makeValid(QImage& image) {
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        switch (image.format()) {
        case QImage::Format_RGB32:
            for (int x = 0; x < w; ++x)
                reinterpret_cast<QRgb*>(line)[x] |= 0xff000000u;
            break;
        case QImage::Format_RGBX8888:
            for (int x = 0; x < w; ++x)
                line[4 * x + 3] = 0xff;
            break;
        case QImage::Format_ARGB32_Premultiplied:
            for (int x = 0; x < w; ++x) {
                // Colour may not exceed alpha here: 0x40ff2010 has alpha 64, so red drops from 255
                // to 64 while green 32 and blue 16 stay, giving 0x40402010.
                QRgb& p = reinterpret_cast<QRgb*>(line)[x];
                const int a = qAlpha(p);
                p = qRgba(std::min(qRed(p), a), std::min(qGreen(p), a), std::min(qBlue(p), a), a);
            }
            break;
        case QImage::Format_RGBA8888_Premultiplied:
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    line[4 * x + c] = std::min(line[4 * x + c], line[4 * x + 3]);
            break;
        case QImage::Format_Indexed8:
            // The colour table must be set before this runs, since an empty one would make the
            // divisor zero. With 16 colours, byte 200 becomes index 8.
            for (int x = 0; x < w; ++x)
                line[x] = uchar(line[x] % image.colorCount());
            break;
        default:
            break;
        }
    }
}

QImage imageFrom(FuzzInput& input) {
    const int width = input.inRange(1, 48);
    const int height = input.inRange(1, 48);
    const QImage::Format format = formats[input.byte() % formats.size()];
    QImage image(width, height, format);
    if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono) {
        const int colours = format == QImage::Format_Mono ? 2 : input.inRange(1, 16);
        QList<QRgb> table;
        for (int i = 0; i < colours; ++i)
            table.append(qRgba(input.byte(), input.byte(), input.byte(), input.byte()));
        image.setColorTable(table);
    }
    // This takes all the remaining input, so every size, format and colour byte has to be read
    // before it.
    const QByteArray pixels = input.rest();
    const qsizetype rowBytes = image.bytesPerLine();
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        // Whole rows are written, padding included, because a new QImage starts uninitialised and
        // a run must depend on the input alone. Short input repeats across rows: with 12-byte rows
        // and 5 input bytes, row 1 starts at byte 12 % 5 = 2.
        for (qsizetype i = 0; i < rowBytes; ++i)
            line[i] = pixels.isEmpty() ? 0 : uchar(pixels[(y * rowBytes + i) % pixels.size()]);
    }
    makeValid(image);
    return image;
}

// Expects Format_RGBA8888, where alpha is the fourth byte of each pixel. Pixels decide, so a
// translucent colour table entry that no pixel uses does not count.
bool anyTranslucent(const QImage& rgba) {
    for (int y = 0; y < rgba.height(); ++y)
        for (int x = 0; x < rgba.width(); ++x)
            if (rgba.constScanLine(y)[4 * x + 3] != 0xff)
                return true;
    return false;
}

// Both images must have four bytes per pixel and equal sizes, because only the size of `a` bounds
// the loop. The caller checks the sizes first.
bool samePixels(const QImage& a, const QImage& b) {
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), std::size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::uint8_t choice = input.byte();
    // Dividing by 4 before choosing the filter makes it independent of the level, so 28
    // consecutive values reach all 28 pairs. A choice of 13 gives level 1 and filter 3, Average.
    const PngWriteOptions options{.level = choice % 4,
                                  .filters = filters[(choice / 4) % filters.size()]};
    const QImage image = imageFrom(input);

    const QByteArray png = encodePng(image, options);
    FUZZ_CHECK(!png.isEmpty());
    QImage decoded;
    FUZZ_CHECK(decoded.loadFromData(png, "PNG"));

    const QImage expected = image.convertToFormat(QImage::Format_RGBA8888);
    FUZZ_CHECK(decoded.size() == image.size());
    // Asked of the image as decoded, because converting it to RGBA8888 would give it an alpha
    // channel in any case.
    FUZZ_CHECK(decoded.hasAlphaChannel() == anyTranslucent(expected));
    FUZZ_CHECK(samePixels(decoded.convertToFormat(QImage::Format_RGBA8888), expected));
    return 0;
}
