// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/SelectionGeometry.h"

#include "annotation/Geometry.h"

#include <algorithm>
#include <cmath>

namespace {
// Added to the 8-point square, this lets a handle be taken up to 9 points from its centre along
// each axis.
constexpr double handleReach = 5;
constexpr double bandHalfWidth = 5;
constexpr int minimumScrollSide = 20;
} // namespace

std::array<SelectionHandle, 8> selectionHandles(const QRectF& s) {
    const double minX = s.left(), maxX = s.left() + s.width(), midX = minX + s.width() / 2;
    const double minY = s.top(), maxY = s.top() + s.height(), midY = minY + s.height() / 2;
    return {{
        {Edge::left | Edge::top, {minX, minY}},
        {Edge::right | Edge::top, {maxX, minY}},
        {Edge::left | Edge::bottom, {minX, maxY}},
        {Edge::right | Edge::bottom, {maxX, maxY}},
        {Edge::top, {midX, minY}},
        {Edge::bottom, {midX, maxY}},
        {Edge::left, {minX, midY}},
        {Edge::right, {maxX, midY}},
    }};
}

std::optional<Edges> handleEdgesAt(const QRectF& selection, QPointF p) {
    // Squares overlap on a small selection, and the first match wins: on one 10 points wide, a
    // press at the middle of the top side takes the top-left corner.
    for (const SelectionHandle& handle : selectionHandles(selection))
        if (rectContains(insetRect(handle.square(), -handleReach, -handleReach), p))
            return handle.edges;
    return std::nullopt;
}

// Inside the outset rectangle but outside the inset one: a left side at x 100 is taken from about
// 95 to 105.
bool borderBandContains(const QRectF& selection, QPointF p) {
    return rectContains(insetRect(selection, -bandHalfWidth, -bandHalfWidth), p) &&
           !rectContains(insetRect(selection, bandHalfWidth, bandHalfWidth), p);
}

// `delta` counts from `start`, not from the previous event. With sides at 10 and 50, dragging the
// left one by 60 gives 70 and 50, which normalizing turns into 50 to 70.
QRectF resizedSelection(const QRectF& start, Edges edges, QPointF delta, const QRectF& bounds) {
    double minX = start.left(), maxX = start.left() + start.width();
    double minY = start.top(), maxY = start.top() + start.height();
    if (edges & Edge::left)
        minX += delta.x();
    if (edges & Edge::right)
        maxX += delta.x();
    if (edges & Edge::top)
        minY += delta.y();
    if (edges & Edge::bottom)
        maxY += delta.y();
    return normalizedRect({minX, minY}, {maxX, maxY}).intersected(bounds);
}

QRectF movedSelection(const QRectF& start, QPointF delta, const QRectF& bounds) {
    const QRectF r = start.translated(delta);
    // The far limit leaves room for the width: 30 points wide in bounds from 0 to 100, x stays
    // between 0 and 70.
    const double x =
        std::min(std::max(r.x(), bounds.left()), bounds.left() + bounds.width() - r.width());
    const double y =
        std::min(std::max(r.y(), bounds.top()), bounds.top() + bounds.height() - r.height());
    return {x, y, r.width(), r.height()};
}

QPointF clampToBounds(QPointF p, const QRectF& bounds) {
    return {std::min(std::max(p.x(), bounds.left()), bounds.left() + bounds.width()),
            std::min(std::max(p.y(), bounds.top()), bounds.top() + bounds.height())};
}

bool isUsableSelection(const QRectF& selection) {
    return selection.width() >= minimumSelectionSide && selection.height() >= minimumSelectionSide;
}

std::optional<QRect> scrollCaptureArea(const QRectF& selection, const QRectF& bounds) {
    // Floor on the near sides and ceil on the far ones keep partly covered points: 10.4 to 40.2
    // becomes 10 to 41, 31 wide.
    const int left = int(std::floor(selection.left()));
    const int top = int(std::floor(selection.top()));
    const int right = int(std::ceil(selection.left() + selection.width()));
    const int bottom = int(std::ceil(selection.top() + selection.height()));
    const QRectF clipped = QRectF(left, top, right - left, bottom - top).intersected(bounds);
    const QRect area(int(clipped.x()), int(clipped.y()), int(clipped.width()),
                     int(clipped.height()));
    // Measured after clipping, so a selection reaching past the bounds is judged by the part that
    // remains.
    if (area.width() >= minimumScrollSide && area.height() >= minimumScrollSide)
        return area;
    return std::nullopt;
}
