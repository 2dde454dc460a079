// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class FrameSignature;

// Which way the page went between two frames, as far as the frames can tell.
enum class PageMove {
    // Further down the page, by the shift the matcher found.
    down,
    // Back up.
    up,
    // Nowhere the matcher can see: no shift it searches makes the frames
    // match, so the page went further than its reach (or changed beyond
    // recognition).
    unmatched,
};

// The matcher only looks for moves down and names its best one whatever the
// page did; this weighs how well the frames match at its answer, `shiftDown`.
// A good match is a move down. Otherwise a move up that matches clearly better
// is a move up, and no match at all is unmatched. A page that looks alike both
// ways (repeated cards, blank paper) counts as moved down.
PageMove pageMove(const FrameSignature& previous, const FrameSignature& current, int shiftDown);
