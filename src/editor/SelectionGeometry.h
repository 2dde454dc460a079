// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <QFlags>
#include <QPointF>
#include <QRect>
#include <QRectF>

// The selection rectangle's handles, border band and drags, apart from the widget
// so the arithmetic can be read and tested alone. Coordinates are editor points.

enum class Edge { left = 0x1, right = 0x2, top = 0x4, bottom = 0x8 };
Q_DECLARE_FLAGS(Edges, Edge)
Q_DECLARE_OPERATORS_FOR_FLAGS(Edges)

struct SelectionHandle {
    Edges edges;
    QPointF centre;
    QRectF square() const { return {centre.x() - 4, centre.y() - 4, 8, 8}; }
};

// Corners first, then the sides: the order decides which handle a press takes.
std::array<SelectionHandle, 8> selectionHandles(const QRectF& selection);
// The edges of the first handle whose square outset by 5 contains p.
std::optional<Edges> handleEdgesAt(const QRectF& selection, QPointF p);
// A band 10 points wide centred on the outline.
bool borderBandContains(const QRectF& selection, QPointF p);

// The selection while the `edges` are dragged by `delta`: sides may cross and the
// rectangle turns over, and it never leaves `bounds`.
QRectF resizedSelection(const QRectF& start, Edges edges, QPointF delta, const QRectF& bounds);
// The selection moved by `delta`, stopped at the bounds without changing size.
QRectF movedSelection(const QRectF& start, QPointF delta, const QRectF& bounds);
QPointF clampToBounds(QPointF p, const QRectF& bounds);

inline constexpr double minimumSelectionSide = 4;
bool isUsableSelection(const QRectF& selection);

// The area handed to a scrolling capture: the selection rounded outward to whole
// points and kept inside the bounds, or nothing when under 20 x 20.
std::optional<QRect> scrollCaptureArea(const QRectF& selection, const QRectF& bounds);
