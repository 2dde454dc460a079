// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "annotation/Annotation.h"

#include <optional>
#include <QFont>
#include <QRectF>

// Rectangles follow the desktop rule rather than QRectF's: the minimum edges
// belong to a rectangle, the maximum edges do not, and a rectangle with a
// negative (or zero) side contains nothing.
QRectF normalizedRect(QPointF a, QPointF b);
bool rectContains(const QRectF& r, QPointF p);
// Moves each side inward by dx / dy (negative outsets). Unlike QRectF::adjusted
// the result may have a negative size, which then contains nothing.
QRectF insetRect(const QRectF& r, double dx, double dy);
double distanceToSegment(QPointF p, QPointF a, QPointF b);

double badgeRadius(const Annotation& mark);
double hitTolerance(const Annotation& mark);

// The fonts of text marks and counter numbers; measuring and drawing use the same.
QFont textMarkFont(double fontSize);
QFont counterNumberFont(double fontSize);
// Top-left of a text mark's text relative to its anchor.
inline constexpr QPointF textAnchorOffset{2, 1};
QSizeF measureText(const QString& text, const QFont& font);

bool isMeaningful(const Annotation& mark);
QRectF labelRect(const Annotation& mark);
QRectF boundingRect(const Annotation& mark);
bool hits(const Annotation& mark, QPointF p);

struct ArrowGeometry {
    QPointF tail;
    QPointF shaftEnd;
    QPointF tip;
    QPointF leftCorner;
    QPointF rightCorner;
};
std::optional<ArrowGeometry> arrowGeometry(const Annotation& mark);
