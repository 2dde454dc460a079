// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/ScreenTextImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// A pixel this much darker than the ground is ink: anti-aliased edges of
// screen text fade into the ground, and their faint half would widen the lines.
constexpr int inkContrast = 48;
// Never shrink, and never blow a picture up past the point where the engine
// only gets slower: a 6-pixel line is noise, not text.
constexpr double largestUpscale = 4;
// The engine finds text touching the picture's edge less well.
constexpr int marginPixels = 12;
// Screen letters are not this tall at the sizes that need scaling up.
constexpr int shortestBorder = 64;

} // namespace

int groundLevel(const QImage& grey) {
    std::array<qint64, 256> counts{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++counts[row[x]];
    }
    return int(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

std::optional<int> typicalLineHeight(const QImage& grey, int ground) {
    const int width = grey.width();
    const int height = grey.height();
    const int threshold = ground - inkContrast;
    // A column with a long unbroken run of ink is a border or a rule, not
    // letters: no glyph of text small enough to need scaling is that tall.
    std::vector<int> run(width, 0), longestRun(width, 0);
    for (int y = 0; y < height; ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            run[x] = row[x] < threshold ? run[x] + 1 : 0;
            longestRun[x] = std::max(longestRun[x], run[x]);
        }
    }
    const int borderRun = std::max(shortestBorder, height / 2);
    std::vector<bool> counted(width);
    for (int x = 0; x < width; ++x)
        counted[x] = longestRun[x] < borderRun;

    std::vector<int> bands;
    int bandStart = -1;
    for (int y = 0; y <= height; ++y) {
        bool inked = false;
        if (y < height) {
            const uchar* row = grey.constScanLine(y);
            for (int x = 0; x < width && !inked; ++x)
                inked = counted[x] && row[x] < threshold;
        }
        if (inked && bandStart < 0)
            bandStart = y;
        if (!inked && bandStart >= 0) {
            // Rules and underlines are one or two pixels high.
            if (y - bandStart >= 3)
                bands.push_back(y - bandStart);
            bandStart = -1;
        }
    }
    if (bands.empty())
        return std::nullopt;
    std::nth_element(bands.begin(), bands.begin() + bands.size() / 2, bands.end());
    return bands[bands.size() / 2];
}

QRect inkBounds(const QImage& grey, int ground) {
    const int threshold = ground - inkContrast;
    int left = grey.width(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        int x = 0;
        while (x < grey.width() && row[x] >= threshold)
            ++x;
        if (x == grey.width())
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, x);
        int last = grey.width() - 1;
        while (row[last] >= threshold)
            --last;
        right = std::max(right, last);
    }
    if (top < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

ScreenTextPicture prepareScreenText(const QImage& pixels, int lineHeight) {
    ScreenTextPicture picture;
    QImage grey = pixels.convertToFormat(QImage::Format_Grayscale8);
    grey.setDevicePixelRatio(1);
    if (grey.isNull())
        return picture;
    int ground = groundLevel(grey);
    // Dark themes and terminals: the engine reads dark letters on a light ground.
    if (ground < 128) {
        grey.invertPixels();
        ground = 255 - ground;
        picture.inverted = true;
    }
    const QRect ink = inkBounds(grey, ground);
    if (ink.isEmpty())
        return picture;
    if (ink != grey.rect())
        grey = grey.copy(ink);
    if (const std::optional<int> line = typicalLineHeight(grey, ground))
        picture.upscale = std::clamp(double(lineHeight) / *line, 1.0, largestUpscale);
    if (picture.upscale > 1) {
        const QSize scaled(int(std::lround(grey.width() * picture.upscale)),
                           int(std::lround(grey.height() * picture.upscale)));
        // Qt's smooth scaling may hand back another format.
        grey = grey.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_Grayscale8);
    }
    QImage framed(grey.width() + 2 * marginPixels, grey.height() + 2 * marginPixels,
                  QImage::Format_Grayscale8);
    if (framed.isNull())
        return picture;
    framed.fill(QColor(ground, ground, ground));
    for (int y = 0; y < grey.height(); ++y)
        std::copy_n(grey.constScanLine(y), grey.width(),
                    framed.scanLine(y + marginPixels) + marginPixels);
    picture.grey = std::move(framed);
    return picture;
}
