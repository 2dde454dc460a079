// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QList>

// A made-up web page that looks like real ones to the frame matcher: lines of
// glyph-like marks, pictures, blank gaps and rules, plus optional bands fixed to
// the top and bottom of the viewport. It cuts the viewport frames a scrolling
// capture would grab and knows the tall image they should stitch to.
class SyntheticPage final {
public:
    struct Options {
        int width = 360;
        int contentHeight = 3000;
        int headerHeight = 0;
        int footerHeight = 0;
        // Light bars like most sites' headers; matching suffers from dark ones.
        QColor headerColor{226, 232, 242};
        QColor footerColor{236, 236, 240};
        // Thumb of a scroll bar in the right 12 columns that moves with the page.
        bool scrollBar = false;
        // When above 0, the page is a stack of cards this many rows apart, all
        // drawn alike, like a feed or a search result list.
        int sectionHeight = 0;
        // Each card's title line then differs a little from the others'; when
        // false the cards are exactly equal.
        bool titlesDiffer = true;
        quint32 seed = 1;
    };

    explicit SyntheticPage(const Options& options);

    // What a viewport of `frameHeight` rows shows when the page is scrolled down
    // by `scrollY` rows.
    QImage frame(int frameHeight, int scrollY) const;
    // Frames at the given scroll positions, in order.
    QList<QImage> frames(int frameHeight, const QList<int>& scrollYs) const;
    // The tall image that the frames at `keptScrollYs` (the kept ones, in order,
    // the first at 0) stitch to: the header once, every content row down to the
    // last frame's, the footer once. A scroll bar is not part of the page; beside
    // each content row it shows as in the newest frame that showed that row.
    QImage truth(int frameHeight, const QList<int>& keptScrollYs) const;

    const QImage& content() const { return m_content; }

private:
    Options m_options;
    QImage m_content;
    QImage m_header;
    QImage m_footer;
};

// Scroll positions reached by the given steps, starting at 0.
QList<int> scrollPositions(const QList<int>& steps);

// Rows where two images differ, as "first..last" text, or empty when they are
// equal in size and every pixel. Used to say where a stitch went wrong.
QString pixelDifference(const QImage& actual, const QImage& expected);
