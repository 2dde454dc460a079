// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll/ScrollStepPlanner.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double targetShare = 0.6;
} // namespace

int ScrollStepPlanner::nextClicks() const {
    if (m_rowsPerClick <= 0)
        return 1;
    // Rounded down, so a step stays at or under 60 % of the area and well
    // inside the 80 % limit; one click is the least a wheel can do, even where
    // a single click goes further.
    const int scrolling = m_areaRows - m_fixedRows;
    const int clicks = int(std::floor(scrolling * targetShare / m_rowsPerClick));
    return std::max(1, clicks >> std::min(m_distrusted, 30));
}

void ScrollStepPlanner::distrusted() {
    ++m_distrusted;
}

void ScrollStepPlanner::setFixedRows(int rows) {
    m_fixedRows = std::clamp(rows, 0, m_areaRows);
}

void ScrollStepPlanner::moved(int clicks, int rows) {
    if (clicks < 1 || rows < 1)
        return;
    m_distrusted = 0;
    m_rowsPerClick = std::max(m_rowsPerClick, double(rows) / clicks);
}
