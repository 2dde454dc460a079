// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// Which rows of two frames of equal height are compared at a shift, shared by
// the searches on grey signatures and on exact row prints.

// Fewest rows for which a shift is searched.
inline constexpr int fewestSearchRows = 9;

// Fewest rows two frames must share for a shift to be judged at all.
inline int minimumOverlap(int rows) {
    return rows < 128 ? 16 : rows / 8;
}

// Rows of the current frame compared at `shift`, each against the previous
// frame's row `shift` further down: first the rows between the bands whose
// counterpart lies between them too. When those are fewer than `minOverlap`,
// rows where only one side is in a band are added, nearest first: page rows
// against the bottom band, then top band rows against page rows. A band row is
// never compared with a band row, where a header could match a footer. An empty
// answer means the shift leaves too little to compare.
struct ComparedRows {
    // Two ranges [first, last) of current-frame rows.
    int first[2] = {0, 0};
    int last[2] = {0, 0};
    int count() const { return last[0] - first[0] + last[1] - first[1]; }
};

ComparedRows comparedRows(int top, int bottom, int rows, int shift, int minOverlap);

// Sum of absolute differences of the grey signature rows compared.
quint64 comparedDifference(const uchar* previous, const uchar* current, int shift,
                           const ComparedRows& compared);
