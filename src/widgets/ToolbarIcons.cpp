// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ToolbarIcons.h"

#include "annotation/Fonts.h"

#include <functional>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// Every symbol is drawn on a 24 x 24 grid and scaled to the icon's size.
constexpr double grid = 24;
// Measured in grid units, so lines thicken with the icon: 2 pixels wide at 24 x 24, 4 at 48 x 48.
constexpr double strokeWidth = 2;

using Drawing = std::function<void(QPainter&)>;

// Joins the points in the order given and leaves the path open. A closed outline has to repeat its
// first point or call closeSubpath() afterwards.
QPainterPath polyline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (QPointF p : points) {
        // A new QPainterPath stands at (0, 0), so starting with lineTo would add a stray line from
        // the grid's corner.
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

// Wipes what lies under a shape so that an overlapping outline reads as in front.
void clear(QPainter& p, const QPainterPath& shape, double outset = 0) {
    // The composition mode stays set on the painter, so without save and restore the outline drawn
    // next would erase as well.
    p.save();
    // This mode makes the covered pixels transparent whatever the colour, so black only marks
    // which ones are covered.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    // The pen is centred on the path, so half its width lies outside. An outset of 1.5 gives a
    // width of 5, which is 2.5 to each side: 1 for the symbol's own stroke and 1.5 of gap beyond
    // it.
    if (outset > 0)
        p.strokePath(shape, QPen(Qt::black, strokeWidth + 2 * outset));
    p.fillPath(shape, Qt::black);
    p.restore();
}

// A capital A of strokes, standing on `base`, `height` tall.
QPainterPath letterA(QPointF base, double height) {
    // With a height of 14 this is 5.88, so an A based at x = 8 has its feet at 2.12 and 13.88.
    const double half = height * 0.42;
    QPainterPath path = polyline(
        {{base.x() - half, base.y()}, {base.x(), base.y() - height}, {base.x() + half, base.y()}});
    // The crossbar sits a third of the way up, where the legs are still 0.67 of `half` from the
    // middle. Ending at 0.55 stops it just short of their centre lines, and the width of the
    // strokes closes the gap.
    path.moveTo(base.x() - half * 0.55, base.y() - height * 0.33);
    path.lineTo(base.x() + half * 0.55, base.y() - height * 0.33);
    return path;
}

// Traces the arrow from its tip at (5, 8) along the top, around the bend and back along the
// bottom, then adds the head. Only the backward form is laid out; the forward one is its mirror
// image.
QPainterPath uturn(bool backward) {
    QPainterPath path;
    path.moveTo(5, 8);
    path.lineTo(14.5, 8);
    // The arc's circle has its centre at (14.5, 13.5) and a radius of 5.5. It starts at the top,
    // exactly where the line ended, and the negative sweep runs clockwise down the right side to
    // (14.5, 19).
    path.arcTo(QRectF(9, 8, 11, 11), 90, -180);
    path.lineTo(9, 19);
    path.addPath(polyline({{9, 4}, {5, 8}, {9, 12}}));
    // Mirrors with x' = 24 - x, so the tip moves from x = 5 to x = 19 and the arrow stays inside
    // the grid.
    if (!backward)
        path = QTransform(-1, 0, 0, 1, grid, 0).map(path);
    return path;
}

// Built on the first call and kept for the life of the program, so references and iterators into
// the table stay valid. Each drawing expects a painter already scaled to the grid, with the tint
// in its pen and no brush; solid parts therefore take their colour from the pen.
const QHash<QString, Drawing>& drawings() {
    static const QHash<QString, Drawing> all = {
        {QStringLiteral("arrow.up.right"),
         [](QPainter& p) {
             p.drawLine(QPointF(6, 18), QPointF(17.5, 6.5));
             p.drawPath(polyline({{8.5, 6}, {18, 6}, {18, 15.5}}));
         }},
        {QStringLiteral("line.diagonal"),
         [](QPainter& p) { p.drawLine(QPointF(5, 19), QPointF(19, 5)); }},
        {QStringLiteral("rectangle"),
         [](QPainter& p) { p.drawRoundedRect(QRectF(3, 6, 18, 12), 2.5, 2.5); }},
        {QStringLiteral("pencil.tip"),
         [](QPainter& p) {
             // A sharpened pencil seen point down: the wooden cone and its lead.
             p.drawPath(polyline({{7, 3}, {17, 3}, {17, 8}, {12, 21}, {7, 8}, {7, 3}}));
             p.drawLine(QPointF(7, 8), QPointF(17, 8));
             // The lead's upper corners lie on the sides of the cone: the left side runs from (7,
             // 8) to (12, 21) and reaches x = 10.08 at y = 16.
             QPainterPath lead = polyline({{10.1, 16}, {13.9, 16}, {12, 21}});
             lead.closeSubpath();
             p.fillPath(lead, p.pen().color());
         }},
        {QStringLiteral("highlighter"),
         [](QPainter& p) {
             // Drawn before the painter is turned, so the marked line stays level while the pen
             // leans.
             p.drawLine(QPointF(3, 21.5), QPointF(21, 21.5));
             p.save();
             // Moving before turning puts the origin at (12, 10.5), and the pen then turns about
             // that point. The coordinates below are relative to it, which is why some are
             // negative.
             p.translate(12, 10.5);
             p.rotate(35);
             p.drawRoundedRect(QRectF(-3.5, -9, 7, 9.5), 1.2, 1.2);
             p.drawPath(polyline({{-3.5, 0.5}, {-2.5, 3.5}, {2.5, 3.5}, {3.5, 0.5}}));
             // The left edge is 1.5 longer than the right, which gives the tip its slant.
             QPainterPath tip = polyline({{-1.8, 3.5}, {1.8, 3.5}, {1.8, 7}, {-1.8, 8.5}});
             tip.closeSubpath();
             p.fillPath(tip, p.pen().color());
             p.drawPath(tip);
             p.restore();
         }},
        {QStringLiteral("textformat"),
         [](QPainter& p) {
             p.drawPath(letterA({8, 19}, 14));
             QPainterPath small;
             // The position is the left end of the baseline, so y = 19 sets the small letter on
             // the same line as the capital's feet.
             small.addText(QPointF(14, 19), uiFont(11, QFont::DemiBold), QStringLiteral("a"));
             p.fillPath(small, p.pen().color());
         }},
        {QStringLiteral("1.circle"),
         [](QPainter& p) {
             p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
             p.drawPath(polyline({{9.5, 9}, {12.5, 7}, {12.5, 17}}));
             p.drawLine(QPointF(9.5, 17), QPointF(15.5, 17));
         }},
        {QStringLiteral("eye.slash"),
         [](QPainter& p) {
             QPainterPath eye;
             eye.moveTo(2, 12);
             // A quadratic curve goes only halfway towards its control point, so the lids reach y
             // = 6.75 and 17.25, not 1.5 and 22.5.
             eye.quadTo(12, 1.5, 22, 12);
             eye.quadTo(12, 22.5, 2, 12);
             p.drawPath(eye);
             p.drawEllipse(QPointF(12, 12), 3.2, 3.2);
             QPainterPath slash = polyline({{4.5, 3.5}, {19.5, 20.5}});
             // Has to come after the eye and before the slash: it cuts a gap of 1.5 along both
             // sides of the line, which would otherwise run into the eye's outline.
             clear(p, slash, 1.5);
             p.drawPath(slash);
         }},
        {QStringLiteral("arrow.down.doc"),
         [](QPainter& p) {
             // One stroke goes around the page, cuts the corner from (19, 8) to (14, 3), and ends
             // with the two edges of the fold.
             p.drawPath(polyline(
                 {{14, 3}, {6, 3}, {6, 21}, {19, 21}, {19, 8}, {14, 3}, {14, 8}, {19, 8}}));
             p.drawLine(QPointF(12.5, 10.5), QPointF(12.5, 17.5));
             p.drawPath(polyline({{9.5, 14.5}, {12.5, 17.5}, {15.5, 14.5}}));
         }},
        {QStringLiteral("pin"),
         [](QPainter& p) {
             // A push pin standing on its point: the grip, its flared
             // collar and the needle.
             p.drawLine(QPointF(8, 3), QPointF(16, 3));
             p.drawPath(polyline({{10, 3}, {10, 9}, {6.5, 13.5}, {17.5, 13.5}, {14, 9}, {14, 3}}));
             p.drawLine(QPointF(12, 13.5), QPointF(12, 21));
         }},
        {QStringLiteral("square.and.arrow.down"),
         [](QPainter& p) {
             // The box is open at the top between x = 8.5 and 15.5, which leaves room for the
             // arrow to enter.
             p.drawPath(polyline({{8.5, 9}, {5, 9}, {5, 21}, {19, 21}, {19, 9}, {15.5, 9}}));
             p.drawLine(QPointF(12, 2.5), QPointF(12, 15.5));
             p.drawPath(polyline({{8.5, 12}, {12, 15.5}, {15.5, 12}}));
         }},
        {QStringLiteral("doc.on.doc"),
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(9, 3, 11, 14), 2, 2);
             QPainterPath front;
             front.addRoundedRect(QRectF(4, 7, 11, 14), 2, 2);
             // The back page is already drawn in full. This removes the part behind the front page
             // plus a margin of 1.5, so the order back, wipe, front must stay.
             clear(p, front, 1.5);
             p.drawPath(front);
         }},
        {QStringLiteral("text.viewfinder"),
         [](QPainter& p) {
             // The corners of a viewfinder around three lines of text.
             p.drawPath(polyline({{3, 8}, {3, 3}, {8, 3}}));
             p.drawPath(polyline({{16, 3}, {21, 3}, {21, 8}}));
             p.drawPath(polyline({{21, 16}, {21, 21}, {16, 21}}));
             p.drawPath(polyline({{8, 21}, {3, 21}, {3, 16}}));
             p.drawLine(QPointF(7.5, 8.5), QPointF(16.5, 8.5));
             p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
             p.drawLine(QPointF(7.5, 15.5), QPointF(13, 15.5));
         }},
        {QStringLiteral("link"),
         [](QPainter& p) {
             // Two chain links hooked into each other, on the diagonal.
             p.save();
             p.translate(12, 12);
             p.rotate(-45);
             // The links span -10 to 1.5 and -1.5 to 10, so they overlap by 3 in the middle. A
             // corner radius of 3.5, half the height of 7, makes their ends semicircles.
             p.drawRoundedRect(QRectF(-10, -3.5, 11.5, 7), 3.5, 3.5);
             p.drawRoundedRect(QRectF(-1.5, -3.5, 11.5, 7), 3.5, 3.5);
             p.restore();
         }},
        {QStringLiteral("xmark"),
         [](QPainter& p) {
             p.drawLine(QPointF(6, 6), QPointF(18, 18));
             p.drawLine(QPointF(18, 6), QPointF(6, 18));
         }},
        {QStringLiteral("arrow.uturn.backward"), [](QPainter& p) { p.drawPath(uturn(true)); }},
        {QStringLiteral("arrow.uturn.forward"), [](QPainter& p) { p.drawPath(uturn(false)); }},
        {QStringLiteral("textformat.size.smaller"),
         [](QPainter& p) {
             p.drawPath(letterA({12, 18}, 10.5));
         }},
        {QStringLiteral("textformat.size.larger"),
         [](QPainter& p) {
             p.drawPath(letterA({12, 20.5}, 16));
         }},
    };
    return all;
}

// Keeps a drawing and a tint instead of pixels and runs the drawing again for each size asked for,
// so no bitmap is ever stretched.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(Drawing drawing, QColor tint) : m_drawing(std::move(drawing)), m_tint(tint) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // A painter without a device counts as having a density of 1.
        const double dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // Drawn apart first: some symbols wipe part of themselves to show overlap.
        QImage image((QSizeF(rect.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        // Set before the painter opens, so that it works in logical units: for a rect 24 wide at a
        // ratio of 2, the image has 48 pixels and the painter still sees 24.
        image.setDevicePixelRatio(dpr);
        // A new QImage holds undefined pixels.
        image.fill(Qt::transparent);
        {
            // The inner block ends this painter before the image is drawn onto the target.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            // Fits the square grid into the shorter side and centres it. A 30 x 20 rect gives a
            // side of 20, a shift of 5 to the right and a scale of 20 / 24. Being a double, it
            // also keeps the divisions below from rounding down.
            const double side = std::min(rect.width(), rect.height());
            p.translate((rect.width() - side) / 2, (rect.height() - side) / 2);
            p.scale(side / grid, side / grid);
            QColor color = m_tint;
            // Disabled keeps 35% of the tint's own opacity; the other modes share the full tint,
            // and the on or off state changes nothing.
            if (mode == QIcon::Disabled)
                color.setAlphaF(color.alphaF() * 0.35f);
            p.setPen(QPen(color, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            m_drawing(p);
        }
        painter->drawImage(rect.topLeft(), image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` is in logical units here: 16 x 16 at a scale of 2 gives 32 x 32 pixels. paint() reads
    // the ratio back from the pixmap, so it has to be set before painting.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        QPixmap pixmap((QSizeF(size) * scale).toSize());
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // QIcon calls this when a shared icon has to be detached, and owns the engine it gets.
    QIconEngine* clone() const override { return new SymbolIconEngine(m_drawing, m_tint); }

private:
    Drawing m_drawing;
    QColor m_tint;
};

} // namespace

QIcon symbolIcon(const QString& name, const QColor& tint) {
    const auto found = drawings().constFind(name);
    if (found == drawings().cend())
        return {};
    // The icon takes ownership of the engine, which holds its own copy of the drawing.
    return QIcon(new SymbolIconEngine(*found, tint));
}
