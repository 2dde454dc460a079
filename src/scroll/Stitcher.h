#pragma once

#include "scroll/FrameSignature.h"

#include <QImage>
#include <QList>

#include <optional>

// The frames kept by one scrolling capture and what is known about them: where
// each lies in the tall image, and which row positions stayed put while the page
// moved (a header or footer fixed to the viewport). The capture session owns one
// and feeds it one frame at a time; composeImage() builds the tall image at the end.
class Stitcher final {
public:
    struct Frame {
        QImage image;
        // Row of the tall image at which the frame's top row lies.
        int page = 0;
    };

    // What happened to one frame given to offer().
    struct Outcome {
        bool kept = false;
        // The shift found against the last kept frame; the frame's own height for
        // the first frame.
        int shift = 0;
    };

    // Rows of the tall image at which a capture stops taking frames.
    static constexpr int maxHeight = 30000;
    // Smallest shift that counts as movement.
    static constexpr int minShift = 2;

    const QList<Frame>& frames() const { return m_frames; }
    const std::optional<FrameSignature>& lastSig() const { return m_lastSig; }
    int totalHeight() const { return m_totalHeight; }
    const QList<int>& stickyVotes() const { return m_stickyVotes; }
    int stickyPairs() const { return m_stickyPairs; }

    // One frame the way a scrolling capture takes it: the first is kept as it
    // is; every later one is kept only when it moved by at least minShift rows
    // against the last kept frame.
    Outcome offer(const QImage& frame);

    // Keeps `image` `shift` rows below the last kept frame (at the top when it is
    // the first) and counts the rows that stayed put between the two.
    void appendFrame(const QImage& image, int shift, const FrameSignature& signature);

    // Per row of a frame: whether it belongs to a band fixed to the viewport.
    QList<bool> stickyMask() const;

    // The tall image, totalHeight() rows; a null image when nothing was kept.
    // Each row comes from the newest frame that shows it below the sticky band
    // at the top of the frame, so a fixed header appears once at the top and a
    // fixed footer once at the bottom.
    QImage composeImage() const;

private:
    QList<Frame> m_frames;
    std::optional<FrameSignature> m_lastSig;
    int m_totalHeight = 0;
    QList<int> m_stickyVotes;
    int m_stickyPairs = 0;
};

// Rows of a frame of `height` rows that belong to a fixed band: each row flagged
// by at least a third (rounded up) of `pairs` compared pairs, widened by 6 rows
// above and below. All false unless there are pairs and one vote per row.
QList<bool> stickyMask(const QList<int>& votes, int pairs, int height);
