// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PinIcon.h"

#include "platform/ApplicationId.h"

#include <QPainter>
#include <QPainterPath>

QImage pinImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);

    // A round head over a point: the head's circle centred at (12, 9), its
    // sides running down to the tip at (12, 22.5).
    QPainterPath pin;
    pin.moveTo(12, 22.5);
    pin.cubicTo(9.5, 18.5, 4.5, 14, 4.5, 9);
    pin.arcTo(QRectF(4.5, 1.5, 15, 15), 180, -180);
    pin.cubicTo(19.5, 14, 14.5, 18.5, 12, 22.5);
    pin.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(QPointF(12, 9), 3.2, 3.2);

    // Red with a dark rim reads on light and dark panels alike.
    p.setPen(QPen(QColor(0x5c, 0x12, 0x0e), 1.2));
    p.setBrush(QColor(0xe5, 0x3b, 0x2f));
    p.drawPath(pin.subtracted(hole));
    return image;
}

QIcon pinIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128})
        icon.addPixmap(QPixmap::fromImage(pinImage(size)));
    return icon;
}

QIcon themedTrayIcon() {
    return QIcon::fromTheme(QLatin1String(applicationId) + QStringLiteral("-symbolic"), pinIcon());
}

QIcon applicationIcon() {
    return QIcon::fromTheme(QLatin1String(applicationId), pinIcon());
}
