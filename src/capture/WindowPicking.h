// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/SelectionGuide.h"

#include <QRect>
#include <QRectF>

#include <optional>
#include <vector>

// Picking another program's window on the frozen screen, apart from the
// widgets so the rules can be read and tested alone. Windows are rectangles
// in editor points, the topmost first, each cut to the screen.

// How near, in points, a dragged side has to come to a window's edge to
// land on it: near enough to catch a hand that aims at the edge, far enough
// from the next one that a deliberate few points off stay off.
inline constexpr double windowSnapReach = 6;

// `devicePixels` (the windowing system's rectangles of the whole desktop) as
// the editor of the screen at `screenPixels` sees them: points from the
// screen's top-left corner at `scale` pixels a point, cut to `bounds`.
// Windows off the screen are left out; the order is kept.
std::vector<QRectF> windowsOnScreen(const std::vector<QRect>& devicePixels,
                                    const QRect& screenPixels, double scale, const QRectF& bounds);

// The topmost window that holds `p`, or nothing over the bare desktop.
std::optional<QRectF> windowAt(const std::vector<QRectF>& topFirst, QPointF p);

// `rect` with each of its `moving` sides on the nearest window edge within
// `reach`, on each axis alone; a side with no edge that near stays. Only
// edges that show count: an edge hidden under a window above it is no edge
// to the user.
QRectF snappedToWindows(const QRectF& rect, Edges moving, const std::vector<QRectF>& topFirst,
                        double reach = windowSnapReach);

// The windows of one frozen screen, as the editor asks about them.
class WindowGuide final : public SelectionGuide {
public:
    explicit WindowGuide(std::vector<QRectF> topFirst);

    std::optional<QRectF> rectangleAt(QPointF p) const override;
    QRectF snapped(const QRectF& rect, Edges moving) const override;

    const std::vector<QRectF>& windows() const { return m_windows; }

private:
    std::vector<QRectF> m_windows;
    // Each window's edges that show, computed once per screen.
    std::vector<double> m_verticalEdges;
    std::vector<double> m_horizontalEdges;
};
