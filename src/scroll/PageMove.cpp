// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll/PageMove.h"

#include "scroll/FrameSignature.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

constexpr int S = FrameSignature::samplesPerRow;
// Mean grey differences (0 to 255) of the rows compared. The frames of a
// move of a still page match at close to 0; frames of the tests' made-up
// pages of text and pictures that do not overlap measured 18 to 70 against
// the matcher's best answer. No real page has been measured.
constexpr double goodMatch = 1.0;
constexpr double noMatch = 10.0;
// A move up must match at most this share of the move down's difference.
constexpr double clearlyBetter = 0.5;
constexpr int fewestRows = 8;

// Mean difference per sample of row r of `later` against row r + shift of
// `earlier`, over the rows between the bands where that leaves enough of them,
// else over all rows the shift leaves.
double mismatch(const FrameSignature& earlier, const FrameSignature& later, int shift,
                FixedBands bands) {
    const int rows = earlier.rows();
    int from = std::clamp(bands.top, 0, rows);
    int to = rows - std::clamp(bands.bottom, 0, rows) - shift;
    if (to - from < fewestRows) {
        from = 0;
        to = rows - shift;
    }
    if (shift < 0 || to - from < 1)
        return std::numeric_limits<double>::max();
    quint64 sum = 0;
    for (int r = from; r < to; ++r) {
        const uchar* a = earlier.row(r + shift);
        const uchar* b = later.row(r);
        for (int i = 0; i < S; ++i)
            sum += quint64(std::abs(int(a[i]) - int(b[i])));
    }
    return double(sum) / (double(to - from) * S);
}

} // namespace

PageMove pageMove(const FrameSignature& previous, const FrameSignature& current, int shiftDown) {
    if (previous.rows() != current.rows() || previous.rows() < fewestRows)
        return PageMove::down;
    const FixedBands bands = fixedBands(previous, current);
    const double down = mismatch(previous, current, shiftDown, bands);
    if (down <= goodMatch)
        return PageMove::down;
    // Moved up by s: row r of the earlier frame shows what row r + s of the
    // later one shows.
    const int shiftUp = findShift(current, previous, bands);
    if (shiftUp >= 1 && mismatch(current, previous, shiftUp, bands) < down * clearlyBetter)
        return PageMove::up;
    return down >= noMatch ? PageMove::unmatched : PageMove::down;
}
