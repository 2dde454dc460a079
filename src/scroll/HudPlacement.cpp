// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll/HudPlacement.h"

#include <algorithm>
#include <cmath>

namespace {
// Between the capture area's edge and the status panel.
constexpr int kGapToArea = 10;
// The panel keeps this far from the visible frame's edges.
constexpr int kScreenMargin = 8;
// Where the panel goes when there is no room on either side of the area: over
// the area near the visible bottom (the session leaves it out of its frames).
constexpr int kLastResortAboveBottom = 20;
} // namespace

QPoint hudPosition(QSize panel, QRect area, QRect visible) {
    const int w = panel.width();
    const int h = panel.height();
    // Centres that fall between two points go to the left one, on either side.
    int x = area.left() + int(std::floor((area.width() - w) / 2.0));

    // QRect's bottom() and right() are the last row and column inside; the
    // edges are one further.
    const int areaBottomEdge = area.top() + area.height();
    const int visibleBottomEdge = visible.top() + visible.height();
    const int visibleRightEdge = visible.left() + visible.width();

    int y = areaBottomEdge + kGapToArea;
    if (y + h > visibleBottomEdge - kScreenMargin)
        y = area.top() - kGapToArea - h;
    if (y < visible.top() + kScreenMargin)
        y = visibleBottomEdge - kLastResortAboveBottom - h;

    x = std::max(x, visible.left() + kScreenMargin);
    x = std::min(x, visibleRightEdge - w - kScreenMargin);
    return {x, y};
}

QPoint hudPositionOffArea(QSize panel, QRect area, QRect visible) {
    const QPoint usual = hudPosition(panel, area, visible);
    if (!QRect(usual, panel).intersects(area))
        return usual;
    const int visibleRightEdge = visible.left() + visible.width();
    const int right = area.left() + area.width() + kGapToArea;
    if (right + panel.width() <= visibleRightEdge - kScreenMargin)
        return {right, usual.y()};
    const int left = area.left() - kGapToArea - panel.width();
    if (left >= visible.left() + kScreenMargin)
        return {left, usual.y()};
    return usual;
}

QRect borderGeometry(QRect area) {
    return area.adjusted(-kBorderOutset, -kBorderOutset, kBorderOutset, kBorderOutset);
}
