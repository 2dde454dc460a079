// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scroll/PageMove.h"

// Tells whether the user took over an automatic scrolling capture, for
// platforms where the wheel events themselves cannot say (Wayland: no event
// names its device, and the page being scrolled belongs to another program).
// It judges each move of the page between two kept frames against the wheel
// clicks the program posted in between: a move those clicks cannot explain is
// the user's.
//
// What explains a move: clicks times the rows one click was learnt to scroll,
// plus what earlier clicks still owed when their frame was taken (a page that
// scrolls smoothly is still on its way after the pause), plus a tolerance of
// one click and a sixth of the expected distance. The distance of a click is
// held to a sixth over the first one learnt. Less than expected is always
// the program's: the end of the page cuts a step short.
class TakeOverJudge final {
public:
    // The page moved between two kept frames as `move` says, by `rows` rows
    // when down, after `clicks` wheel clicks posted since the earlier frame.
    // `rowsPerClick` is the distance learnt from earlier moves, 0 while none
    // is known. True when the user did it: a move up, a move too far for the
    // matcher (a step of the program's stays well within its reach), or one
    // further down than the clicks explain.
    bool userMoved(int clicks, int rows, PageMove move, double rowsPerClick);

    // Rows the clicks posted so far have yet to bring.
    double owedRows() const { return m_owed; }

private:
    double m_owed = 0;
    double m_firstRowsPerClick = 0;
};
