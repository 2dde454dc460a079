// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll/TakeOverJudge.h"

#include <algorithm>

namespace {
// Beyond what the clicks explain: a sixth of the expected distance, for pages
// whose click distance varies a little, and at least one click or a few rows.
// Kept small: a full step is 60 % of the area and the matcher sees no further
// than seven eighths of it, so a looser bound could never be exceeded.
constexpr double relativeTolerance = 1.0 / 6.0;
constexpr double leastTolerance = 4.0;
} // namespace

bool TakeOverJudge::userMoved(int clicks, int rows, PageMove move, double rowsPerClick) {
    if (move != PageMove::down)
        return true;
    if (rows <= 0)
        return false;
    // Nothing posted since the last kept frame: only what earlier clicks owed
    // can still arrive.
    if (clicks <= 0 && m_owed <= 0)
        return true;
    // The first move teaches the distance of a click; until then any move
    // down may be the program's.
    if (rowsPerClick <= 0)
        return false;
    // The learnt distance only grows, and a user's turn of the wheel that
    // stayed within the tolerance grows it too; each such turn would widen
    // the tolerance for the next. The first distance learnt, from the single
    // click that opens the capture, bounds it.
    if (m_firstRowsPerClick <= 0)
        m_firstRowsPerClick = rowsPerClick;
    rowsPerClick = std::min(rowsPerClick, m_firstRowsPerClick * (1 + relativeTolerance));
    const double posted = std::max(clicks, 0) * rowsPerClick;
    const double expected = posted + m_owed;
    const double tolerance = std::max(rowsPerClick, leastTolerance) + expected * relativeTolerance;
    if (rows > expected + tolerance)
        return true;
    // Only the newest clicks may still be on their way; older ones have had a
    // whole pause to arrive.
    m_owed = std::clamp(expected - rows, 0.0, posted);
    return false;
}
