// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scroll/FrameSignature.h"

// How a new frame lines up with the last kept one.
struct FrameMatch {
    enum class Kind {
        // The page did not move, or too little to tell.
        unchanged,
        // Where the frames overlap, every row is the same pixels.
        exact,
        // No shift gives an identical overlap (an animation, a blinking caret,
        // a page that changes as it scrolls, subpixel smooth scrolling): the
        // closest match on the grey signature.
        tolerant,
    };
    Kind kind = Kind::unchanged;
    // Row r of the current frame shows what row r + shift of the previous one
    // showed.
    int shift = 0;
    // Other shifts matched exactly as well (repeated lines, blank paper, equal
    // sections); the one taken is the nearest to the expected shift.
    bool ambiguous = false;
    // Mean grey difference (0 to 255) of the signature rows compared at `shift`.
    double error = 0;
    // The rows fixed to the viewport; `top` only the header rows that must come
    // from one frame (see headerRows()).
    FixedBands bands;

    // A shift to learn the page's pace from.
    bool trusted() const { return kind == Kind::exact && !ambiguous; }
    friend bool operator==(const FrameMatch&, const FrameMatch&) = default;
};

// Where `current` lies against `previous`. When the frames' row prints are
// known, every shift is tried on them, and one whose overlap is identical
// (outside the rows fixed to the viewport) wins over any other: lines of text
// that share one shape fool a search on averages, never this one. Among
// several identical ones the nearest to `expectedShift` is taken (the
// smallest when no shift is expected, 0). Only when none is identical, or the
// prints are unknown, does the tolerant search on the grey signature answer.
FrameMatch matchFrames(const FrameSignature& previous, const FrameSignature& current,
                       int expectedShift = 0);

// Of `current`'s rows from `from` down, the first where a seam between the two
// frames cuts through nothing: a plain row in both, of the same colour. Rows
// above the seam come from `previous`, rows from it on from `current`; a seam
// in the gap between two lines of text never makes a line out of two halves.
// `from` itself when there is no such row above `limit`.
int seamRow(const RowPrints& previous, const RowPrints& current, int shift, int from, int limit);
