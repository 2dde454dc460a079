// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scroll/RowPrints.h"

#include <QByteArray>
#include <QList>

class QImage;

// A small grey fingerprint of one captured frame. Matching two frames compares
// these instead of the frames, so a 1600-row frame costs 1600 x 48 bytes.
class FrameSignature final {
public:
    // Grey samples per signature row, whatever the frame's width.
    static constexpr int samplesPerRow = 48;
    // Rows of the full signature per row of the coarse one.
    static constexpr int coarseFactor = 4;

    FrameSignature() = default;
    // `data` holds rows x 48 bytes and `coarse` coarseRows x 48; missing bytes read as 0.
    // `prints` has one entry per row, or none when the frame's pixels are not known.
    FrameSignature(int rows, QByteArray data, int coarseRows, QByteArray coarse,
                   RowPrints prints = {});

    // Equal to the frame's pixel height: one signature row per frame row.
    int rows() const { return m_rows; }
    // rows x 48 grey bytes, row-major, top row first, 0 black, 255 white.
    const QByteArray& data() const { return m_data; }
    // 1 for frames lower than 4 rows, else rows / 4.
    int coarseRows() const { return m_coarseRows; }
    // The same picture reduced to coarseRows rows.
    const QByteArray& coarse() const { return m_coarse; }

    // Exact prints of the frame's rows, over the same columns; empty for a
    // signature made from grey samples alone.
    const RowPrints& prints() const { return m_prints; }

    const uchar* row(int r) const {
        return reinterpret_cast<const uchar*>(m_data.constData()) + qsizetype(r) * samplesPerRow;
    }
    const uchar* coarseRow(int r) const {
        return reinterpret_cast<const uchar*>(m_coarse.constData()) + qsizetype(r) * samplesPerRow;
    }

    friend bool operator==(const FrameSignature&, const FrameSignature&) = default;

private:
    int m_rows = 0;
    QByteArray m_data;
    int m_coarseRows = 0;
    QByteArray m_coarse;
    RowPrints m_prints;
};

// The signature of a frame: the left 95 % of it (the right edge is where a
// scroll bar moves), reduced to 48 grey columns, once at full height and once at
// a quarter of it, and the exact prints of the same part's rows. Any pixel
// format is accepted; 32-bit RGB formats are read in place. Never fails: a
// frame that cannot be read gives an all-zero signature and no prints.
FrameSignature makeSignature(const QImage& frame);

// Whether two frames of equal height differ by less than 1.5 grey levels on
// average: the same picture but for noise, a caret or a small animation.
bool looksUnchanged(const FrameSignature& previous, const FrameSignature& current);

// Rows at the top and at the bottom of the frame that showed the same picture
// in two frames although the frames as a whole differ: a header, footer or
// overlay fixed to the viewport, plus any page rows next to it that happen to
// look alike in both (blank paper). A row counts as the same when its mean grey
// difference is below the unchanged threshold.
struct FixedBands {
    int top = 0;
    int bottom = 0;
    friend bool operator==(const FixedBands&, const FixedBands&) = default;
};

// The fixed bands between two frames of equal height; none for frames of
// different heights. Needs no history, so the very first pair is judged too.
FixedBands fixedBands(const FrameSignature& previous, const FrameSignature& current);

// By how many rows the content moved up from `previous` to `current`: row r of
// the current frame shows what row r + shift of the previous one showed. 0 when
// nothing is searched (different heights, fewer than 9 rows, frames that look
// unchanged, no shift that leaves enough rows to compare); 0 and 1 both mean
// "not moved". Rows in the fixed bands do not take part in the comparison, so a
// header or footer, however large or dark, cannot pull the answer to a shift
// that matches it instead of the page.
int findShift(const FrameSignature& previous, const FrameSignature& current);
int findShift(const FrameSignature& previous, const FrameSignature& current, FixedBands bands);

// Of the top band, the rows that must come from one frame only once the shift
// is known: the band up to its last row that differs from what scrolled into
// its place. Rows below that look exactly like the page row the shift brings
// there, so taking them as page content is right either way.
int headerRows(const FrameSignature& previous, const FrameSignature& current, FixedBands bands,
               int shift);
