// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/SettingsStyle.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <cmath>
#include <functional>

namespace settings_style {

namespace {

// Drawn at 16 logical pixels for 1x and 2x screens; the paths are in a
// 16-unit box.
QIcon paintedIcon(const std::function<void(QPainter&)>& paint) {
    // One pixmap per scale goes into the icon, and Qt picks the one that suits the screen it is
    // drawn on.
    QIcon icon;
    for (const qreal scale : {1.0, 2.0}) {
        QPixmap pixmap(QSize(16, 16) * scale);
        // Set before the painter is made, which takes its scale from it: the 2x pixmap has 32
        // device pixels a side, yet the paint function still sees a box of 16 units and needs no
        // second set of coordinates.
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

// The size is taken from the label's own font, so it follows the desktop: 10 points become 8.5.
QLabel* captionLabel(const QString& text, CaptionTone tone, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    // About the ratio of the desktop's caption size to its body size.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setWordWrap(true);
    // Without this QLabel guesses the format, and a message or path that looks like markup would
    // be rendered instead of shown as it is.
    label->setTextFormat(Qt::PlainText);
    setCaptionTone(label, tone);
    return label;
}

// May be called again to change the tone. The secondary colour is looked up in the application's
// palette, not the label's, so an earlier tone can't leak into it; the other two are fixed.
void setCaptionTone(QLabel* label, CaptionTone tone) {
    QPalette palette = label->palette();
    const QPalette base = QApplication::palette(label);
    QColor color;
    switch (tone) {
    case CaptionTone::secondary:
        color = base.color(QPalette::PlaceholderText);
        break;
    case CaptionTone::failure:
        color = failureColor();
        break;
    case CaptionTone::warning:
        color = warningColor();
        break;
    }
    // WindowText is the role a QLabel draws its text with; the other roles stay as they were.
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QColor successColor() {
    return QColor(0x2e, 0xa0, 0x43);
}
QColor warningColor() {
    return QColor(0xe0, 0x7b, 0x00);
}
QColor failureColor() {
    return QColor(0xd7, 0x26, 0x1e);
}

QIcon checkmarkCircleFill(const QColor& color) {
    return paintedIcon([color](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        QPainterPath tick;
        tick.moveTo(4.6, 8.2);
        tick.lineTo(7.0, 10.6);
        tick.lineTo(11.4, 5.6);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The tick is an open path. With a brush set, drawPath() would also fill the area between
        // its two ends.
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    });
}

QIcon exclamationmarkCircleFill(const QColor& color) {
    return paintedIcon([color](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(Qt::white, 1.9, Qt::SolidLine, Qt::RoundCap));
        // The round caps add half the pen width at each end, so the bar reaches down to 8.9 + 0.95
        // = 9.85. The dot below starts at 11.5 - 1.1 = 10.4, which keeps a gap of 0.55 between
        // them.
        p.drawLine(QPointF(8, 4.4), QPointF(8, 8.9));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 11.5), 1.1, 1.1);
    });
}

QIcon arrowCounterclockwise(const QColor& color) {
    return paintedIcon([color](QPainter& p) {
        // Most of a circle, open at the top left, with the head at its start
        // pointing back against the clock.
        const QRectF circle(2.5, 2.5, 11, 11);
        QPainterPath arc;
        // Moves to the start of the arc without drawing; arcTo() alone would first draw a line
        // from the path's origin.
        arc.arcMoveTo(circle, 135);
        // Qt counts angles counterclockwise from three o'clock, so a sweep of -300 runs clockwise
        // from 135 round to 195 degrees and leaves 60 degrees open.
        arc.arcTo(circle, 135, -300);
        p.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
        const QPointF tip = arc.pointAtPercent(0);
        const qreal a = qDegreesToRadians(135.0);
        // The tangent there, turning against the clock on screen.
        const QPointF along(-std::sin(a), -std::cos(a));
        // At 135 degrees `along` is about (-0.71, 0.71), down and to the left, and `across` is
        // (0.71, 0.71), at a right angle to it. Both have length one, so the factors below are
        // icon units: a head 3.2 long and 5.2 wide.
        const QPointF across(along.y(), -along.x());
        QPainterPath head;
        head.moveTo(tip + along * 3.2);
        head.lineTo(tip + across * 2.6);
        head.lineTo(tip - across * 2.6);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(head);
    });
}

} // namespace settings_style
