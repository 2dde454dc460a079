// SPDX-License-Identifier: GPL-3.0-or-later
#include "annotation/Rendering.h"

#include "annotation/DropShadow.h"
#include "annotation/Geometry.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double rectangleCornerRadius = 3;
constexpr double markerAlpha = 0.4;
constexpr double markerWidthFactor = 4;
constexpr double counterRimWidth = 2;
// The largest side of a block, in points, not a fixed size: an area 25 points wide gets ceil(2.5)
// = 3 columns of about 8.3 points each, so no partial block is left at the edge.
constexpr double blurBlock = 10;

// Needs at least one point; the count check in drawMark ensures it.
QPainterPath polyline(const QList<QPointF>& points) {
    QPainterPath path(points[0]);
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    return path;
}

bool allAtOnePoint(const QList<QPointF>& points) {
    return std::all_of(points.begin(), points.end(), [&](QPointF p) { return p == points[0]; });
}

// A click with the pen or marker leaves a stroke of zero length; Qt strokes such a
// path as nothing, so the cap it would have had is drawn by hand.
void strokeFreehand(QPainter& p, const Annotation& mark, const QPen& pen) {
    if (!allAtOnePoint(mark.points)) {
        p.strokePath(polyline(mark.points), pen);
        return;
    }
    // The dot is as wide as the pen and centred on the click: a pen 4 wide at (10, 10) fills 8 to
    // 12 both ways, round or square like its cap.
    const double half = pen.widthF() / 2;
    const QRectF dot(mark.points[0] - QPointF(half, half), QSizeF(2 * half, 2 * half));
    QPainterPath path;
    if (pen.capStyle() == Qt::RoundCap)
        path.addEllipse(dot);
    else
        path.addRect(dot);
    p.fillPath(path, pen.brush());
}

// QPainter::drawText places text by its baseline, so the ascent is added to y: a top at 100 with
// an ascent of 12 puts the baseline at 112.
void drawTextTopLeft(QPainter& p, QPointF topLeft, const QString& text, const QFont& font) {
    p.setFont(font);
    p.drawText(topLeft + QPointF(0, QFontMetricsF(font).ascent()), text);
}

// The fill, its shadow and the white rim all take their circle from here, so they stay concentric.
// A radius of 10 at (50, 50) gives a square from 40 to 60 both ways.
QRectF badgeSquare(const Annotation& mark) {
    const double r = badgeRadius(mark);
    const QPointF c = mark.points[0];
    return {c.x() - r, c.y() - r, 2 * r, 2 * r};
}

// The part of a mark that casts the drop shadow, in `color`.
void paintShadowedShape(QPainter& p, const Annotation& mark, const QColor& color) {
    const auto& pts = mark.points;
    // drawMark runs this twice, in black for the shadow and then in the mark's own colour, so a
    // change to a shape changes its shadow with it.
    switch (mark.tool) {
    case Tool::arrow:
        // Without a geometry nothing is drawn. The round-capped shaft stops at shaftEnd instead of
        // the tip, and the head is filled without a pen, so no outline thickens its point.
        if (auto g = arrowGeometry(mark)) {
            p.setPen(QPen(color, mark.width, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(g->tail, g->shaftEnd);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPolygon(QPolygonF{g->tip, g->leftCorner, g->rightCorner});
        }
        break;
    case Tool::line:
        p.setPen(QPen(color, mark.width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(pts[0], pts[1]);
        break;
    case Tool::rectangle:
        p.setPen(QPen(color, mark.width));
        // Keeps the inside hollow whatever brush the painter came with.
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(normalizedRect(pts[0], pts[1]), rectangleCornerRadius,
                          rectangleCornerRadius);
        break;
    case Tool::pen:
        strokeFreehand(p, mark,
                       QPen(color, mark.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        break;
    case Tool::text:
        p.setPen(color);
        drawTextTopLeft(p, pts[0] + textAnchorOffset, mark.text, textMarkFont(mark.fontSize));
        break;
    case Tool::counter:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(badgeSquare(mark));
        break;
    // Neither casts a shadow, and drawMark returns before it would get here with one of them.
    case Tool::marker:
    case Tool::blur:
        break;
    }
}

// The drawing code indexes points without checking, so this is the least it may be given: the
// two-point tools read points[1], the others at least points[0].
int neededPoints(Tool tool) {
    switch (tool) {
    case Tool::arrow:
    case Tool::line:
    case Tool::rectangle:
    case Tool::blur:
        return 2;
    default:
        return 1;
    }
}

} // namespace

QColor counterLabelColor(const QColor& badge) {
    // Light grey (230, 230, 230) has value 0.90 and saturation 0, so its number is black; pure
    // yellow has value 1 but saturation 1, so its number is white. An invalid colour also gets
    // white.
    const QColor rgb = badge.toRgb();
    if (rgb.isValid() && rgb.valueF() > 0.85 && rgb.hsvSaturationF() < 0.2)
        return Qt::black;
    return Qt::white;
}

void drawMark(QPainter& p, const Annotation& mark) {
    // Blur needs the canvas, which this function is not given; drawMarks handles it. A mark with
    // too few points is skipped without an error.
    if (mark.tool == Tool::blur || mark.points.size() < neededPoints(mark.tool))
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (mark.tool == Tool::marker) {
        QColor color = mark.color;
        // Replaces the colour's own alpha. The stroke is filled as one path, so it does not get
        // darker where it crosses itself.
        color.setAlphaF(markerAlpha);
        strokeFreehand(p, mark,
                       QPen(color, markerWidthFactor * mark.width, Qt::SolidLine, Qt::SquareCap,
                            Qt::RoundJoin));
        p.restore();
        return;
    }
    // The bounding box of a text mark is its label box; others are padded for
    // their stroke and the arrow head.
    drawDropShadow(p, boundingRect(mark),
                   [&](QPainter& shadow) { paintShadowedShape(shadow, mark, Qt::black); });
    // Must follow the shadow, so that the shape lies on top of it.
    paintShadowedShape(p, mark, mark.color);
    if (mark.tool == Tool::counter) {
        // The brush still holds the badge colour; clearing it leaves only the outline to draw. The
        // pen is centred on the circle's edge, so its width of 2 lies half inside and half
        // outside.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, counterRimWidth));
        p.drawEllipse(badgeSquare(mark));
        const QString label = QString::number(mark.number);
        const QFont font = counterNumberFont(mark.fontSize);
        const QSizeF size = measureText(label, font);
        p.setPen(counterLabelColor(mark.color));
        // Half the measured size is taken off to centre the number: a label of 8 by 14 at (50, 50)
        // starts at (46, 43).
        drawTextTopLeft(p, mark.points[0] - QPointF(size.width() / 2, size.height() / 2), label,
                        font);
    }
    p.restore();
}

void drawPixelated(QPainter& p, const QRectF& area, const MarkCanvas& canvas) {
    // An area wholly outside the bounds becomes an empty rectangle here, which the size check
    // below turns away.
    const QRectF r = area.normalized() & canvas.bounds;
    if (r.width() < 2 || r.height() < 2)
        return;
    const int cols = std::max(1, int(std::ceil(r.width() / blurBlock)));
    const int rows = std::max(1, int(std::ceil(r.height() / blurBlock)));

    const QImage& image = canvas.screenImage;
    // Image pixels per point: 2880 pixels across 1440 points gives 2.
    const double sx = image.width() / canvas.bounds.width();
    const double sy = image.height() / canvas.bounds.height();
    const QRectF source(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy);
    const bool direct = image.depth() == 32;
    const QImage pixels =
        direct ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    // Each block is the plain average of the pixels it covers; averaging the
    // premultiplied values is what a resampling filter would do.
    QImage blocks(cols, rows, pixels.format());
    // Maps block boundary i of n to a pixel. A span of 25 from 0 in 3 blocks gives 0, 8, 16 and
    // 25; one block's end is the next one's start, so the pixels are shared out without gaps.
    const auto edge = [](double start, double span, int i, int n, int limit) {
        return std::clamp(int(std::floor(start + span * i / n)), 0, limit);
    };
    for (int by = 0; by < rows; ++by) {
        const int y0 = edge(source.y(), source.height(), by, rows, pixels.height() - 1);
        // Each block takes at least one pixel, even where blocks are smaller than pixels, so the
        // division by n below never has a zero divisor.
        const int y1 =
            std::max(y0 + 1, edge(source.y(), source.height(), by + 1, rows, pixels.height()));
        auto* out = reinterpret_cast<QRgb*>(blocks.scanLine(by));
        for (int bx = 0; bx < cols; ++bx) {
            const int x0 = edge(source.x(), source.width(), bx, cols, pixels.width() - 1);
            const int x1 =
                std::max(x0 + 1, edge(source.x(), source.width(), bx + 1, cols, pixels.width()));
            quint64 a = 0, red = 0, green = 0, blue = 0;
            for (int y = y0; y < y1; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
                for (int x = x0; x < x1; ++x) {
                    a += qAlpha(line[x]);
                    red += qRed(line[x]);
                    green += qGreen(line[x]);
                    blue += qBlue(line[x]);
                }
            }
            const quint64 n = quint64(y1 - y0) * (x1 - x0);
            // Adding n / 2 rounds to nearest instead of down: a sum of 11 over 4 pixels gives 13 /
            // 4 = 3, not 2.
            out[bx] = qRgba(int((red + n / 2) / n), int((green + n / 2) / n),
                            int((blue + n / 2) / n), int((a + n / 2) / n));
        }
    }

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Without smoothing the few block pixels are enlarged as flat squares; with it they would melt
    // into a gradient.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Replaces what is there instead of blending, so sharp pixels cannot show through a
    // translucent block.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(r, blocks);
    p.restore();
}

void drawMarks(QPainter& p, const QList<Annotation>& marks, const MarkCanvas& canvas) {
    // Blur goes first because drawPixelated overwrites its area and would wipe out marks already
    // drawn there.
    for (const Annotation& mark : marks)
        if (mark.tool == Tool::blur && mark.points.size() >= 2)
            drawPixelated(p, normalizedRect(mark.points[0], mark.points[1]), canvas);
    for (const Annotation& mark : marks)
        if (mark.tool != Tool::blur)
            drawMark(p, mark);
}
