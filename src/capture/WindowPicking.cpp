// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/WindowPicking.h"

#include "annotation/Geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Whether the intervals cover all of [from, to).
bool covered(double from, double to, std::vector<std::pair<double, double>> intervals) {
    // Sorted by start, so one pass can push `reached` forward. For [0, 100), the intervals 0–60
    // and 50–100 move it to 60 and then 100; with 0–40 and 50–100 the second starts past 40, which
    // leaves a gap.
    std::sort(intervals.begin(), intervals.end());
    double reached = from;
    for (const auto& [start, end] : intervals) {
        if (start > reached)
            return false;
        reached = std::max(reached, end);
        if (reached >= to)
            return true;
    }
    // With no intervals `reached` is still `from`, so only an empty span counts as covered.
    return reached >= to;
}

// Whether the line at `at` across [from, to) shows past the windows above
// window `index`: a window covers it where the line runs through its inside.
bool edgeShows(const std::vector<QRectF>& topFirst, std::size_t index, Qt::Orientation line,
               double at, double from, double to) {
    std::vector<std::pair<double, double>> hidden;
    for (std::size_t j = 0; j < index; ++j) {
        const QRectF& above = topFirst[j];
        // Strict on both sides: a window from x 100 to x 300 hides a line at 200 but not one at
        // 100, so an edge flush with the border of a window above still counts as showing.
        if (line == Qt::Vertical && above.left() < at && at < above.right())
            hidden.emplace_back(above.top(), above.bottom());
        else if (line == Qt::Horizontal && above.top() < at && at < above.bottom())
            hidden.emplace_back(above.left(), above.right());
    }
    // One uncovered stretch is enough for the whole edge to count.
    return !covered(from, to, std::move(hidden));
}

// Positions only: x for vertical edges, y for horizontal ones. How far an edge runs is dropped, so
// a side can snap to a window that lies higher or lower on the screen.
struct ShownEdges {
    std::vector<double> vertical;
    std::vector<double> horizontal;
};

// Relies on the topmost-first order, since a window's index says which others can hide it. The
// first window has none above it.
ShownEdges shownEdges(const std::vector<QRectF>& topFirst) {
    ShownEdges edges;
    for (std::size_t i = 0; i < topFirst.size(); ++i) {
        const QRectF& w = topFirst[i];
        for (const double x : {w.left(), w.right()}) {
            if (edgeShows(topFirst, i, Qt::Vertical, x, w.top(), w.bottom()))
                edges.vertical.push_back(x);
        }
        for (const double y : {w.top(), w.bottom()}) {
            if (edgeShows(topFirst, i, Qt::Horizontal, y, w.left(), w.right()))
                edges.horizontal.push_back(y);
        }
    }
    return edges;
}

// `value` moved onto the nearest of `edges` within `reach`; the first listed
// wins a tie, which keeps the choice the same from one move to the next.
double snappedCoordinate(double value, const std::vector<double>& edges, double reach) {
    double best = value;
    double bestDistance = reach;
    bool found = false;
    for (const double edge : edges) {
        const double distance = std::abs(edge - value);
        // The second test lets in an edge at exactly `reach`, but only until one is found. For
        // value 100 and reach 6, edges 106, 97, 103 give 106 first, then 97 at distance 3; 103 is
        // no nearer, so 97 stays.
        if (distance < bestDistance || (!found && distance <= reach)) {
            best = edge;
            bestDistance = distance;
            found = true;
        }
    }
    return best;
}

QRectF snappedTo(const QRectF& rect, Edges moving, const ShownEdges& edges, double reach) {
    double left = rect.left(), right = rect.right(), top = rect.top(), bottom = rect.bottom();
    if (moving & Edge::left)
        left = snappedCoordinate(left, edges.vertical, reach);
    if (moving & Edge::right)
        right = snappedCoordinate(right, edges.vertical, reach);
    if (moving & Edge::top)
        top = snappedCoordinate(top, edges.horizontal, reach);
    if (moving & Edge::bottom)
        bottom = snappedCoordinate(bottom, edges.horizontal, reach);
    // A snapped side can pass its opposite: left 100 and right 104 with an edge at 106 put left at
    // 106. Hence two corners go to normalizedRect, not a corner and a width of -2.
    return normalizedRect({left, top}, {right, bottom});
}

} // namespace

std::vector<QRectF> windowsOnScreen(const std::vector<QRect>& devicePixels,
                                    const QRect& screenPixels, double scale, const QRectF& bounds) {
    std::vector<QRectF> result;
    result.reserve(devicePixels.size());
    for (const QRect& pixels : devicePixels) {
        // At scale 2 on a screen starting at pixel (1920, 0), a window at (2020, 100) of 800 by
        // 600 becomes (50, 50) of 400 by 300. The conversion to floating point comes before the
        // division, because dividing a QPoint rounds to whole numbers.
        const QRectF points(QPointF(pixels.topLeft() - screenPixels.topLeft()) / scale,
                            QSizeF(pixels.size()) / scale);
        const QRectF onScreen = points.intersected(bounds);
        // Drops windows without area as well, so they add no edges to snap to.
        if (onScreen.width() > 0 && onScreen.height() > 0)
            result.push_back(onScreen);
    }
    return result;
}

std::optional<QRectF> windowAt(const std::vector<QRectF>& topFirst, QPointF p) {
    for (const QRectF& window : topFirst) {
        if (rectContains(window, p))
            return window;
    }
    return std::nullopt;
}

QRectF snappedToWindows(const QRectF& rect, Edges moving, const std::vector<QRectF>& topFirst,
                        double reach) {
    // Works the edges out anew on each call; WindowGuide keeps them for repeated use during a
    // drag.
    return snappedTo(rect, moving, shownEdges(topFirst), reach);
}

WindowGuide::WindowGuide(std::vector<QRectF> topFirst) : m_windows(std::move(topFirst)) {
    // Taken from m_windows, as `topFirst` has already been moved from.
    ShownEdges edges = shownEdges(m_windows);
    m_verticalEdges = std::move(edges.vertical);
    m_horizontalEdges = std::move(edges.horizontal);
}

std::optional<QRectF> WindowGuide::rectangleAt(QPointF p) const {
    return windowAt(m_windows, p);
}

QRectF WindowGuide::snapped(const QRectF& rect, Edges moving) const {
    // The kept edges stay right because m_windows does not change after construction.
    return snappedTo(rect, moving, ShownEdges{m_verticalEdges, m_horizontalEdges}, windowSnapReach);
}
