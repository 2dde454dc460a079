// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <vector>

class QImage;

// Exact fingerprints of a frame's rows, for telling whether two rows show the
// very same pixels. The grey signature cannot: lines of a log or a terminal
// that share one shape differ in a few glyphs, which a 48-column average all
// but hides.
struct RowPrints {
    // One hash per row of its pixels; equal rows have equal hashes, and unequal
    // ones collide with a chance of 2^-64.
    std::vector<quint64> hashes;
    // Rows of one colour from edge to edge: the gaps between lines of text,
    // where a seam between two frames shows no cut.
    std::vector<bool> plain;

    int rows() const { return int(hashes.size()); }
    friend bool operator==(const RowPrints&, const RowPrints&) = default;
};

// The prints of the leftmost `width` pixels of every row of a 32-bit frame.
RowPrints makeRowPrints(const QImage& frame, int width);

// Rows at the top and at the bottom that are the same in both frames, pixel
// for pixel: what stayed put while the rest moved.
struct PrintBands {
    int top = 0;
    int bottom = 0;
};
PrintBands unmovedRows(const RowPrints& previous, const RowPrints& current);
