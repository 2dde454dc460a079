// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll/ComparedRows.h"

#include "scroll/ByteKernels.h"
#include "scroll/FrameSignature.h"

#include <algorithm>

namespace {
constexpr int S = FrameSignature::samplesPerRow;
} // namespace

ComparedRows comparedRows(int top, int bottom, int rows, int shift, int minOverlap) {
    ComparedRows compared;
    const int contentEnd = rows - bottom;
    // Page rows of the current frame, their counterpart on the page or in the
    // bottom band.
    compared.first[0] = compared.last[0] = top;
    const int available = std::max(std::min(contentEnd, rows - shift), top);
    compared.last[0] = std::min(available, std::max(contentEnd - shift, top + minOverlap));
    if (compared.count() >= minOverlap)
        return compared;
    // Top band rows whose counterpart is a page row, from the band's last row up.
    const int end = std::clamp(contentEnd - shift, 0, top);
    const int begin = std::max({0, top - shift, end - (minOverlap - compared.count())});
    compared.first[1] = begin;
    compared.last[1] = std::max(end, begin);
    if (compared.count() < minOverlap)
        return {};
    return compared;
}

quint64 comparedDifference(const uchar* previous, const uchar* current, int shift,
                           const ComparedRows& compared) {
    quint64 sum = 0;
    for (int k = 0; k < 2; ++k)
        if (compared.last[k] > compared.first[k])
            sum += ByteKernels::sumAbsDiff(previous + qsizetype(compared.first[k] + shift) * S,
                                           current + qsizetype(compared.first[k]) * S,
                                           qsizetype(compared.last[k] - compared.first[k]) * S);
    return sum;
}
