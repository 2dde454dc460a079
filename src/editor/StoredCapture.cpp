// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/StoredCapture.h"

#include <QPainter>

QRectF placedOnScreen(QRectF area, QSizeF screenSize) {
    area = area.normalized();
    const QRectF screen(QPointF(0, 0), screenSize);
    // Partly visible is not enough: 800 points wide at x 1200 on a 1920-point screen ends at 2000,
    // so it goes to the corner.
    if (screen.contains(area))
        return area;
    return QRectF(QPointF(0, 0), area.size());
}

QList<Annotation> marksMovedBy(QList<Annotation> marks, QPointF offset) {
    for (Annotation& mark : marks) {
        for (QPointF& point : mark.points)
            point += offset;
    }
    return marks;
}

QImage screenWithCapture(QImage screen, double screenScale, const QImage& image, QRectF area) {
    if (screen.isNull() || image.isNull())
        return screen;
    const double dpr = screen.devicePixelRatio();
    // With ratio 1 the painter works in raw pixels, matching the scaled rectangle below; the old
    // ratio is put back at the end.
    screen.setDevicePixelRatio(1);
    const QRectF pixels(area.topLeft() * screenScale, area.size() * screenScale);
    QImage source = image;
    source.setDevicePixelRatio(1);
    QPainter painter(&screen);
    // The stored pixels replace the screen's, alpha and all.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect whole = pixels.toRect();
    // A plain copy needs whole pixel positions: x 10.5 at scale 2 lands on 21, but at scale 1.5 on
    // 15.75 and is resampled.
    if (QRectF(whole) == pixels && whole.size() == source.size()) {
        painter.drawImage(whole.topLeft(), source);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(pixels, source);
    }
    painter.end();
    screen.setDevicePixelRatio(dpr);
    return screen;
}
