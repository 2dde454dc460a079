// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/FloatingSurface.h"

#include <QPainterPath>
#include <QRegion>
#include <QWidget>

void cutToRoundedRect(QWidget& window, double radius) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(window.rect()), radius, radius);
    // A mask takes whole pixels, so the curves become a polygon with integer corners; it replaces
    // any earlier mask.
    window.setMask(QRegion(shape.toFillPolygon().toPolygon()));
}
