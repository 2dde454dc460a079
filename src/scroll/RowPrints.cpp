// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll/RowPrints.h"

#include <QHashFunctions>
#include <QImage>

#include <cstring>

RowPrints makeRowPrints(const QImage& frame, int width) {
    RowPrints prints;
    const int rows = frame.height();
    if (frame.depth() != 32 || width < 1 || width > frame.width() || rows < 1)
        return prints;
    prints.hashes.resize(size_t(rows));
    prints.plain.resize(size_t(rows));
    const size_t bytes = size_t(width) * 4;
    // Any fixed value but 0: Qt takes its fast hash only with a seed.
    constexpr size_t seed = 0x9e3779b97f4a7c15u;
    for (int y = 0; y < rows; ++y) {
        const uchar* line = frame.constScanLine(y);
        // Qt's hash runs on the CPU's AES instructions where it has them: a
        // 2400-pixel row costs about as much as copying it.
        prints.hashes[size_t(y)] = quint64(qHashBits(line, bytes, seed));
        // Every pixel equals the one after it.
        prints.plain[size_t(y)] = std::memcmp(line, line + 4, bytes - 4) == 0;
    }
    return prints;
}

PrintBands unmovedRows(const RowPrints& previous, const RowPrints& current) {
    PrintBands bands;
    const int rows = previous.rows();
    if (rows != current.rows())
        return bands;
    while (bands.top < rows &&
           previous.hashes[size_t(bands.top)] == current.hashes[size_t(bands.top)])
        ++bands.top;
    while (bands.bottom < rows - bands.top && previous.hashes[size_t(rows - 1 - bands.bottom)] ==
                                                  current.hashes[size_t(rows - 1 - bands.bottom)])
        ++bands.bottom;
    return bands;
}
