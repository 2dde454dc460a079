// SPDX-License-Identifier: GPL-3.0-or-later
// The scrolling capture's stitcher on frames cut from a made-up page: a header
// fixed to the viewport, page rows from the input, scroll steps from the input.
// Whatever shifts it finds, every row of the tall image is a row one kept frame
// showed at that place (or transparent), and an image handed out mid-way never
// changes afterwards.

#include "FuzzCheck.h"
#include "FuzzInput.h"

#include "scroll/Stitcher.h"

#include <QList>

#include <algorithm>
#include <cstring>

namespace {

struct Page {
    QImage rows; // the page, header rows included at its top
    int header = 0;

    // The viewport scrolled down by `scrollY`: the header, then page rows.
    QImage frame(int height, int scrollY, QImage::Format format) const {
        QImage frame(rows.width(), height, QImage::Format_ARGB32);
        for (int r = 0; r < height; ++r) {
            const int source = r < header ? r : r + scrollY;
            std::memcpy(frame.scanLine(r), rows.constScanLine(source),
                        std::size_t(rows.width()) * 4);
        }
        return frame.convertToFormat(format);
    }
};

Page pageFrom(FuzzInput& input, int width, int height, int header, int scrollRows, bool opaque) {
    Page page{QImage(width, height + scrollRows, QImage::Format_ARGB32), header};
    const QByteArray bytes = input.rest();
    for (int y = 0; y < page.rows.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.rows.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const qsizetype i = (qsizetype(y) * width + x) * 4;
            auto at = [&](qsizetype k) {
                return bytes.isEmpty() ? 0 : uchar(bytes[(i + k) % bytes.size()]);
            };
            line[x] = qRgba(at(0), at(1), at(2), opaque ? 255 : at(3));
        }
    }
    return page;
}

struct KeptFrame {
    QImage image; // premultiplied, as the tall image holds it
    int page = 0;
};

bool sameRow(const QImage& a, int rowA, const QImage& b, int rowB) {
    return std::memcmp(a.constScanLine(rowA), b.constScanLine(rowB), std::size_t(a.width()) * 4) ==
           0;
}

bool transparentRow(const QImage& image, int row) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
    return std::all_of(line, line + image.width(), [](QRgb p) { return p == 0; });
}

void checkComposed(const QImage& tall, const Stitcher& stitcher, const QList<KeptFrame>& kept) {
    FUZZ_CHECK(tall.format() == QImage::Format_ARGB32_Premultiplied);
    FUZZ_CHECK(tall.width() == kept.first().image.width());
    FUZZ_CHECK(tall.height() == stitcher.totalHeight());
    FUZZ_CHECK(sameRow(tall, 0, kept.first().image, 0));
    for (int y = 0; y < tall.height(); ++y) {
        const bool shown = std::any_of(kept.begin(), kept.end(), [&](const KeptFrame& frame) {
            const int row = y - frame.page;
            return row >= 0 && row < frame.image.height() && sameRow(tall, y, frame.image, row);
        });
        FUZZ_CHECK(shown || transparentRow(tall, y));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const int width = input.inRange(1, 24);
    const int height = input.inRange(1, 64);
    const int header = input.inRange(0, height / 2);
    const bool opaque = input.byte() % 4 != 0;
    const int frames = input.inRange(1, 8);
    QList<int> scrollYs{0};
    for (int i = 1; i < frames; ++i)
        scrollYs.append(scrollYs.last() + input.inRange(0, height));
    const int composeAfter = input.inRange(0, frames - 1);
    const Page page = pageFrom(input, width, height, header, scrollYs.last(), opaque);
    const QImage::Format format = opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32;

    Stitcher stitcher;
    QList<KeptFrame> kept;
    QImage lastKept;
    QImage handedOut;
    QImage handedOutCopy;
    for (int i = 0; i < frames; ++i) {
        const QImage frame = page.frame(height, scrollYs[i], format);
        const QImage premultiplied = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const int pageBefore = stitcher.lastPage();
        const Stitcher::Outcome outcome = stitcher.offer(frame);
        if (i == 0) {
            FUZZ_CHECK(outcome.kept && outcome.shift == height);
        } else {
            FUZZ_CHECK(outcome.shift >= 0 && outcome.shift < height);
            FUZZ_CHECK(outcome.kept == (outcome.shift >= Stitcher::minShift));
            // A frame that did not change did not move. Compared as offered:
            // colours under zero alpha differ in the frame, not once premultiplied.
            FUZZ_CHECK(!(outcome.kept && frame == lastKept));
        }
        if (outcome.kept) {
            FUZZ_CHECK(stitcher.lastPage() == (i == 0 ? 0 : pageBefore + outcome.shift));
            kept.append({premultiplied, stitcher.lastPage()});
            lastKept = frame;
        }
        FUZZ_CHECK(stitcher.totalHeight() == stitcher.lastPage() + height);
        if (i == composeAfter) {
            handedOut = stitcher.composeImage();
            handedOutCopy = handedOut.copy();
            checkComposed(handedOut, stitcher, kept);
        }
    }
    checkComposed(stitcher.composeImage(), stitcher, kept);
    FUZZ_CHECK(handedOut == handedOutCopy);
    return 0;
}
