// SPDX-License-Identifier: GPL-3.0-or-later
#include "annotation/Geometry.h"

#include "annotation/Fonts.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>

// Computes the sizes, boxes, hit areas and arrow outlines of marks from their plain values,
// keeping nothing between calls. The small rectangle helpers carry the rest: hits() and
// boundingRect() build on them, and both take the box of a text or counter from labelRect(), so
// such a mark is hit exactly within its box. Everything is in editor points, before any scaling to
// the device.
QRectF normalizedRect(QPointF a, QPointF b) {
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()),
            std::abs(b.y() - a.y())};
}

bool rectContains(const QRectF& r, QPointF p) {
    return r.width() > 0 && r.height() > 0 && p.x() >= r.x() && p.x() < r.x() + r.width() &&
           p.y() >= r.y() && p.y() < r.y() + r.height();
}

// The size shrinks by twice the inset: a side of 10 inset by 6 becomes -2, and rectContains() then
// finds nothing inside. hits() relies on this for small rectangles.
QRectF insetRect(const QRectF& r, double dx, double dy) {
    return {r.x() + dx, r.y() + dy, r.width() - 2 * dx, r.height() - 2 * dy};
}

// Projects `p` onto the line and clamps the position to the segment. For a = (0, 0), b = (10, 0)
// and p = (13, 4), t is 1.3, clamped to 1, so the distance is measured to `b` and is 5.
double distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF d = b - a;
    const double lengthSquared = d.x() * d.x() + d.y() * d.y();
    QPointF closest = a;
    // Equal end points are normal, as strokes start with the press point twice; dividing by the
    // zero length would give NaN.
    if (lengthSquared > 0) {
        const double t = std::clamp(QPointF::dotProduct(p - a, d) / lengthSquared, 0.0, 1.0);
        closest = a + t * d;
    }
    return std::hypot(p.x() - closest.x(), p.y() - closest.y());
}

double badgeRadius(const Annotation& mark) {
    return 0.55 * mark.fontSize + 3;
}

// Widths below 4 count as 4, so thin marks are as easy to hit: widths 1 and 4 both give 7, a
// marker of width 4 gives 12.
double hitTolerance(const Annotation& mark) {
    if (mark.tool == Tool::marker)
        return 2 * mark.width + 4;
    return std::max(4.0, mark.width) * 0.5 + 5;
}

QFont textMarkFont(double fontSize) {
    return uiFont(fontSize, QFont::DemiBold);
}
QFont counterNumberFont(double fontSize) {
    return uiFont(0.85 * fontSize, QFont::Bold);
}

// The width is the advance and the height that of the font, not of the ink, so empty text still
// has a height.
QSizeF measureText(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    return {metrics.horizontalAdvance(text), metrics.height()};
}

// Two-point marks need a distance above 3 between their points. A stroke needs just two points,
// which a press without movement already provides.
bool isMeaningful(const Annotation& mark) {
    const auto& pts = mark.points;
    switch (mark.tool) {
    case Tool::arrow:
    case Tool::line:
    case Tool::rectangle:
    case Tool::blur:
        return pts.size() >= 2 && std::hypot(pts[1].x() - pts[0].x(), pts[1].y() - pts[0].y()) > 3;
    case Tool::pen:
    case Tool::marker:
        return pts.size() >= 2;
    case Tool::text:
        return !mark.text.isEmpty();
    case Tool::counter:
        return !pts.isEmpty();
    }
    return false;
}

QRectF labelRect(const Annotation& mark) {
    if (mark.points.isEmpty())
        return {};
    const QPointF p = mark.points[0];
    if (mark.tool == Tool::counter) {
        const double r = badgeRadius(mark) + 3;
        return {p.x() - r, p.y() - r, 2 * r, 2 * r};
    }
    if (mark.tool == Tool::text) {
        const QSizeF size = measureText(mark.text, textMarkFont(mark.fontSize));
        // Text measuring 40 by 22 and anchored at (100, 50) starts at (102, 51); its padded box is
        // (96, 47), 52 by 30.
        return insetRect(QRectF(p + textAnchorOffset, size), -6, -4);
    }
    return {};
}

QRectF boundingRect(const Annotation& mark) {
    if (mark.tool == Tool::text || mark.tool == Tool::counter)
        return labelRect(mark);
    if (mark.points.isEmpty())
        return {};
    double minX = mark.points[0].x(), maxX = minX, minY = mark.points[0].y(), maxY = minY;
    for (const QPointF& p : mark.points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // Room for what is painted beyond the points. At width 4 an arrow gets 18, and its head
    // reaches at most 8.8 to either side.
    double pad = mark.width + 4;
    if (mark.tool == Tool::arrow)
        pad = 3 * mark.width + 6;
    else if (mark.tool == Tool::marker)
        pad = 2 * mark.width + 4;
    return insetRect(QRectF(minX, minY, maxX - minX, maxY - minY), -pad, -pad);
}

bool hits(const Annotation& mark, QPointF p) {
    const auto& pts = mark.points;
    const double tol = hitTolerance(mark);
    switch (mark.tool) {
    case Tool::arrow:
    case Tool::line:
        return pts.size() >= 2 && distanceToSegment(p, pts[0], pts[1]) <= tol + 3;
    case Tool::rectangle: {
        if (pts.size() < 2)
            return false;
        const QRectF r = normalizedRect(pts[0], pts[1]);
        // Only a band around the outline is hit. At width 4 the tolerance is 7, so a 10 by 10
        // rectangle has an inner part of side -4 and is hit everywhere.
        return rectContains(insetRect(r, -tol, -tol), p) &&
               !rectContains(insetRect(r, tol, tol), p);
    }
    case Tool::pen:
    case Tool::marker:
        // A single point forms no segment, so the loop below would never test it.
        if (pts.size() == 1)
            return std::hypot(p.x() - pts[0].x(), p.y() - pts[0].y()) <= tol;
        for (qsizetype i = 1; i < pts.size(); ++i)
            if (distanceToSegment(p, pts[i - 1], pts[i]) <= tol)
                return true;
        return false;
    case Tool::text:
    case Tool::counter:
        return rectContains(labelRect(mark), p);
    case Tool::blur:
        return pts.size() >= 2 && rectContains(normalizedRect(pts[0], pts[1]), p);
    }
    return false;
}

std::optional<ArrowGeometry> arrowGeometry(const Annotation& mark) {
    if (mark.points.size() < 2)
        return std::nullopt;
    const QPointF a = mark.points[0], b = mark.points[1];
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    // Written this way round so that a NaN length is refused too, before the division.
    if (!(length > 1))
        return std::nullopt;
    const QPointF u = (b - a) / length;
    // Short arrows get a smaller head: at width 4 it is 16 long, but 12 on an arrow of length 20.
    const double headLength = std::min(0.6 * length, std::max(14.0, 4 * mark.width));
    const QPointF base = b - u * headLength;
    const double half = 0.55 * headLength;
    // The shaft runs 2 points into the head so that the two overlap. From (0, 0) to (100, 0) at
    // width 4, the shaft ends at (86, 0) and the corners are (84, 8.8) and (84, -8.8).
    return ArrowGeometry{
        .tail = a,
        .shaftEnd = base + 2 * u,
        .tip = b,
        .leftCorner = {base.x() - u.y() * half, base.y() + u.x() * half},
        .rightCorner = {base.x() + u.y() * half, base.y() - u.x() * half},
    };
}
