// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scroll/FrameMatch.h"
#include "scroll/FrameSignature.h"

#include <QColorSpace>
#include <QImage>
#include <QSize>

#include <optional>

// The tall image of one scrolling capture, built while the frames come in. The
// capture session owns one and offers it one frame at a time; composeImage()
// hands out the result at the end.
//
// Memory stays close to the size of the result: every page row is written into
// the tall image as soon as it is decided, and only the newest kept frame is
// held, for the rows no later frame has shown yet. The tall image is reserved
// at its largest height up front; pages of it that no row reached yet cost
// nothing, and the result is handed out without a copy.
class Stitcher final {
public:
    // What happened to one frame given to offer().
    struct Outcome {
        bool kept = false;
        // The shift found against the last kept frame; the frame's own height for
        // the first frame.
        int shift = 0;
        // How it was found; unchanged for the first frame.
        FrameMatch match;
    };

    // Rows of the tall image at which a capture stops taking frames.
    static constexpr int maxHeight = 30000;
    // Smallest shift that counts as movement.
    static constexpr int minShift = 2;

    // One frame the way a scrolling capture takes it: the first is kept as it
    // is; every later one is kept only when it moved by at least minShift rows
    // against the last kept frame. `expectedShift` (0: none) picks among shifts
    // that match equally well. Where the match is not exact, the seam between
    // the two frames is moved into a gap between lines where there is one.
    Outcome offer(const QImage& frame, int expectedShift = 0);

    // Keeps `image` `shift` rows below the last kept frame (at the top when it is
    // the first; then `shift` and `bands` are ignored). `bands.top` rows at the
    // top of `image` are a band fixed to the viewport: the page rows there come
    // from older frames. The last kept frame supplies its rows down to that band,
    // but never from its own bottom band.
    void appendFrame(const QImage& image, int shift, const FrameSignature& signature,
                     FixedBands bands = {});

    int totalHeight() const { return m_totalHeight; }
    int keptFrames() const { return m_kept; }
    // Row of the tall image at which the newest kept frame's top row lies.
    int lastPage() const { return m_lastPage; }
    // The bands the newest kept frame was appended with (top: the rows taken from
    // older frames).
    FixedBands lastBands() const { return m_lastBands; }
    const std::optional<FrameSignature>& lastSig() const { return m_lastSig; }

    // The tall image, totalHeight() rows, premultiplied ARGB in the first frame's
    // colour space (sRGB when it has none); a null image when nothing was kept.
    // Each page row comes from the newest frame that shows it below its header
    // band, so a fixed header appears once at the top and a fixed footer once at
    // the bottom. Rows no frame shows are transparent. The image shares the
    // stitcher's memory and is read-only; frames kept after it was handed out
    // go to a copy.
    QImage composeImage() const;

private:
    // Makes rows [0, rows) writable: reserves, grows, or leaves an image handed
    // out alone.
    void reserveRows(int rows) const;
    void writeRows(const QImage& source, int sourcePage, int from, int to) const;
    void clearRows(int from, int to) const;

    // Rows [0, m_written) of m_tall are final; the newest frame supplies the rest.
    mutable QImage m_tall;
    mutable int m_reserved = 0;
    int m_written = 0;
    // Rows written ahead of m_written for the last composed image.
    mutable int m_composedHeight = -1;
    QImage m_last;
    int m_lastPage = 0;
    FixedBands m_lastBands;
    QSize m_frameSize;
    QColorSpace m_colorSpace;
    int m_kept = 0;
    int m_totalHeight = 0;
    std::optional<FrameSignature> m_lastSig;
};
