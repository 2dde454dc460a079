// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll/HudPlacement.h"

#include <algorithm>
#include <cmath>

namespace {
// Between the capture area's edge and the status panel.
constexpr int gapToArea = 10;
// The panel keeps this far from the visible frame's edges.
constexpr int screenMargin = 8;
// Where the panel goes when there is no room on either side of the area: over
// the area near the visible bottom (the session leaves it out of its frames).
constexpr int lastResortAboveBottom = 20;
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

    int y = areaBottomEdge + gapToArea;
    if (y + h > visibleBottomEdge - screenMargin)
        y = area.top() - gapToArea - h;
    if (y < visible.top() + screenMargin)
        y = visibleBottomEdge - lastResortAboveBottom - h;

    x = std::max(x, visible.left() + screenMargin);
    x = std::min(x, visibleRightEdge - w - screenMargin);
    return {x, y};
}

QPoint hudPositionOffArea(QSize panel, QRect area, QRect visible) {
    const QPoint usual = hudPosition(panel, area, visible);
    if (!QRect(usual, panel).intersects(area))
        return usual;
    const int visibleRightEdge = visible.left() + visible.width();
    const int right = area.left() + area.width() + gapToArea;
    if (right + panel.width() <= visibleRightEdge - screenMargin)
        return {right, usual.y()};
    const int left = area.left() - gapToArea - panel.width();
    if (left >= visible.left() + screenMargin)
        return {left, usual.y()};
    return usual;
}

QRect borderGeometry(QRect area) {
    return area.adjusted(-borderOutset, -borderOutset, borderOutset, borderOutset);
}
