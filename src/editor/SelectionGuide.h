// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/SelectionGeometry.h"

#include <QPointF>
#include <QRectF>

#include <optional>

// What the frozen screen offers a selection to lean on (the windows on it):
// a whole rectangle to take with one click, and edges for a dragged one to
// snap to. Coordinates are editor points.
class SelectionGuide {
public:
    virtual ~SelectionGuide() = default;

    // The rectangle a click at `p` selects, or nothing where there is none.
    virtual std::optional<QRectF> rectangleAt(QPointF p) const = 0;
    // `rect` with the `moving` sides moved onto the edges near them; the
    // other sides stay where they are.
    virtual QRectF snapped(const QRectF& rect, Edges moving) const = 0;
};
