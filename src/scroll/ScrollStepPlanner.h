// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How many wheel clicks one auto-scroll step takes. A wheel click scrolls each
// toolkit by its own distance (a few text lines in Qt, a share of the page in
// GTK, whatever the browser likes), and X11 has no wheel event in pixels, so
// the distance of a click is learnt from the shifts the matcher measures. A
// step aims at 60 % of the part of the area that scrolls (the area less the
// header and footer bands fixed to it) and never goes beyond 80 %: the overlap
// between two frames is what makes the stitch exact.
class ScrollStepPlanner final {
public:
    explicit ScrollStepPlanner(int areaRows) : m_areaRows(areaRows) {}

    // Clicks of the next step: one until a shift has been measured.
    int nextClicks() const;
    // The page moved by `rows` after `clicks` clicks since the last kept frame,
    // as a shift that can be trusted told (one exact match, and no other).
    void moved(int clicks, int rows);
    // A frame was kept at a shift that cannot be trusted: every such shift in
    // a row halves the next steps, down to one click, until a trusted one. A
    // step cut shorter keeps more of the frames in common, which is what finds
    // the exact match again; a pace learnt from a wrong shift would do the
    // opposite.
    void distrusted();

    // Rows of the area that stay put (fixed header and footer), as the matcher
    // last found them.
    void setFixedRows(int rows);

    // The largest distance of one click measured so far, in rows; 0 when none.
    double rowsPerClick() const { return m_rowsPerClick; }

private:
    int m_areaRows = 0;
    int m_fixedRows = 0;
    // The largest measurement wins: a step cut short by the end of the page,
    // or by a smooth-scrolling page still on its way, reads as less per click
    // and would make the next steps overshoot.
    double m_rowsPerClick = 0;
    int m_distrusted = 0;
};
