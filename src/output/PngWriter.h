// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

class QImage;

// How each row is predicted before compression (the PNG filter types).
// `Adaptive` tries all five per row and keeps the one with the smallest
// residuals, as libpng does; `AdaptiveFast` chooses among None, Sub and Up.
// On screen content a plain Up beats both in size and time (measured in
// bench/bench_png.cpp): the residual sum is a poor guess of what deflate's
// matches will make of a row, and Up keeps repeated rows as repeated bytes.
enum class PngFilters { None, Sub, Up, Average, Paeth, AdaptiveFast, Adaptive };

struct PngWriteOptions {
    int level = 2; // igzip level: 0 (fastest) to 3
    PngFilters filters = PngFilters::Up;
};

// Encodes `image` as an 8-bit PNG. Any QImage format is accepted: images
// without a single non-opaque pixel are written as RGB, all others as
// non-premultiplied RGBA. The image's resolution goes into pHYs and an sRGB
// colour space into sRGB. Returns an empty array for a null image or when
// memory runs out.
QByteArray encodePng(const QImage& image, const PngWriteOptions& options = {});
