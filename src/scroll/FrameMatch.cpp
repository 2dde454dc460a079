// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll/FrameMatch.h"

#include "scroll/ComparedRows.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int S = FrameSignature::samplesPerRow;

bool identical(const RowPrints& previous, const RowPrints& current, int shift,
               const ComparedRows& compared) {
    for (int k = 0; k < 2; ++k)
        for (int r = compared.first[k]; r < compared.last[k]; ++r)
            if (current.hashes[size_t(r)] != previous.hashes[size_t(r + shift)])
                return false;
    return true;
}

// Every shift whose overlap is identical, smallest first. Most shifts fail on
// their first compared row, so all of them together cost about as much as
// reading the prints a few times.
std::vector<int> identicalShifts(const RowPrints& previous, const RowPrints& current,
                                 PrintBands unmoved, int minOverlap) {
    std::vector<int> shifts;
    const int rows = previous.rows();
    for (int s = 1; s <= rows - minOverlap; ++s) {
        const ComparedRows compared =
            comparedRows(unmoved.top, unmoved.bottom, rows, s, minOverlap);
        if (compared.count() > 0 && identical(previous, current, s, compared))
            shifts.push_back(s);
    }
    return shifts;
}

// Ties keep the smaller shift.
int nearest(const std::vector<int>& shifts, int expected) {
    int best = shifts.front();
    if (expected <= 0)
        return best;
    for (int s : shifts)
        if (std::abs(s - expected) < std::abs(best - expected))
            best = s;
    return best;
}

double meanError(const FrameSignature& previous, const FrameSignature& current, int shift,
                 FixedBands bands) {
    const int rows = previous.rows();
    const ComparedRows compared =
        comparedRows(bands.top, bands.bottom, rows, shift, minimumOverlap(rows));
    if (compared.count() == 0)
        return 0;
    return double(comparedDifference(previous.row(0), current.row(0), shift, compared)) /
           double(qsizetype(compared.count()) * S);
}

// headerRows() on the prints: the unmoved top rows up to the last one that
// differs from what the shift brings into its place.
int exactHeaderRows(const RowPrints& previous, const RowPrints& current, int top, int shift) {
    const int rows = previous.rows();
    while (top > 0 && top - 1 + shift < rows &&
           previous.hashes[size_t(top - 1 + shift)] == current.hashes[size_t(top - 1)])
        --top;
    return top;
}

} // namespace

FrameMatch matchFrames(const FrameSignature& previous, const FrameSignature& current,
                       int expectedShift) {
    FrameMatch match;
    const int rows = previous.rows();
    if (rows != current.rows() || rows < fewestSearchRows)
        return match;
    const int minOverlap = minimumOverlap(rows);
    const RowPrints& before = previous.prints();
    const RowPrints& after = current.prints();
    if (before.rows() == rows && after.rows() == rows) {
        const PrintBands unmoved = unmovedRows(before, after);
        const int changed = rows - unmoved.top - unmoved.bottom;
        if (changed == 0)
            return match;
        // A few rows changed where they were and the rest is the same picture:
        // a caret, a spinner. A page that moved changes far more rows, even
        // one whose lines all look alike.
        if (changed < minOverlap && looksUnchanged(previous, current))
            return match;
        const std::vector<int> shifts = identicalShifts(before, after, unmoved, minOverlap);
        if (!shifts.empty()) {
            match.kind = FrameMatch::Kind::exact;
            match.shift = nearest(shifts, expectedShift);
            match.ambiguous = shifts.size() > 1;
            match.error = meanError(previous, current, match.shift, {unmoved.top, unmoved.bottom});
            match.bands = {exactHeaderRows(before, after, unmoved.top, match.shift),
                           unmoved.bottom};
            return match;
        }
    }
    const FixedBands bands = fixedBands(previous, current);
    const int shift = findShift(previous, current, bands);
    if (shift < 1)
        return match;
    match.kind = FrameMatch::Kind::tolerant;
    match.shift = shift;
    match.error = meanError(previous, current, shift, bands);
    match.bands = {headerRows(previous, current, bands, shift), bands.bottom};
    return match;
}

int seamRow(const RowPrints& previous, const RowPrints& current, int shift, int from, int limit) {
    const int rows = current.rows();
    if (previous.rows() != rows || shift < 0)
        return from;
    for (int r = std::max(from, 0); r < limit && r + shift < rows; ++r)
        if (current.plain[size_t(r)] && previous.plain[size_t(r + shift)] &&
            current.hashes[size_t(r)] == previous.hashes[size_t(r + shift)])
            return r;
    return from;
}
