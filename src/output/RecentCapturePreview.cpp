// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/RecentCapturePreview.h"

#include "annotation/Rendering.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Prepares what a list of recent captures shows: a short label for the time and a small picture
// with the marks drawn in. The two functions are independent and keep no state. The label compares
// calendar days in local time, not elapsed hours, so 23:59 seen at 00:01 is already yesterday.
QString recentCaptureTimeText(const QDateTime& time, const QDateTime& now) {
    const QDateTime local = time.toLocalTime();
    const QDate day = local.date();
    const QDate today = now.toLocalTime().date();
    // The C locale: English month names whatever the system's language.
    const QLocale english = QLocale::c();
    const QString clock = english.toString(local.time(), QStringLiteral("HH:mm"));
    if (day == today)
        return clock;
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday ") + clock;
    const QString format =
        day.year() == today.year() ? QStringLiteral("d MMM") : QStringLiteral("d MMM yyyy");
    return english.toString(day, format) + u' ' + clock;
}

QImage recentCaptureThumbnail(const QImage& pixels, const QList<Annotation>& marks, QSize box,
                              double ratio) {
    if (pixels.isNull() || box.isEmpty())
        return {};
    const QSizeF points = pixels.deviceIndependentSize();
    // The 1.0 keeps small captures from being enlarged. 2560 x 1440 pixels at scale 2 are 1280 x
    // 720 points; in a 320 x 320 box the fit is 0.25, and at ratio 2 the thumbnail is 640 x 360
    // pixels.
    const double fit =
        std::min({box.width() / points.width(), box.height() / points.height(), 1.0});
    // At least one pixel each way, so a very thin strip still gives an image.
    const QSize size(std::max(1, int(std::lround(points.width() * fit * ratio))),
                     std::max(1, int(std::lround(points.height() * fit * ratio))));
    QImage thumbnail(size, QImage::Format_ARGB32_Premultiplied);
    if (thumbnail.isNull())
        return {};
    thumbnail.fill(Qt::transparent);
    QPainter painter(&thumbnail);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn in the capture's points, as the editor draws it.
    painter.scale(size.width() / points.width(), size.height() / points.height());
    const QRectF bounds(QPointF(0, 0), points);
    painter.drawImage(bounds, pixels);
    drawMarks(painter, marks, MarkCanvas{pixels, bounds});
    painter.end();
    // Set only after painting: earlier, the painter would apply the ratio on top of the scale
    // above.
    thumbnail.setDevicePixelRatio(ratio);
    return thumbnail;
}
