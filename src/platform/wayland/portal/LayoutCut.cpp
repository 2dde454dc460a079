// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/portal/LayoutCut.h"

#include <QRectF>

// Finds a screen's part of a picture of the whole layout and cuts it out. The bounds of all
// screens give the origin and the scale, so the list must hold the whole layout and not just the
// screen wanted. An empty list gives an empty rectangle, which partOfLayoutImage answers with an
// empty part and cutScreenFromLayout with a failure.
QRect layoutBounds(const QList<QRect>& screens) {
    QRect bounds;
    for (const QRect& screen : screens)
        bounds = bounds.united(screen);
    return bounds;
}

QRect partOfLayoutImage(const QRect& screen, const QRect& layout, QSize imageSize) {
    // Also keeps the divisions below from dividing by zero.
    if (layout.isEmpty() || imageSize.isEmpty())
        return {};
    const qreal sx = qreal(imageSize.width()) / layout.width();
    const qreal sy = qreal(imageSize.height()) / layout.height();
    const QPointF offset = screen.topLeft() - layout.topLeft();
    // Both edges rounded, so neighbouring screens share their border pixel
    // column instead of overlapping or leaving a gap at a fractional scale.
    const QPoint topLeft(qRound(offset.x() * sx), qRound(offset.y() * sy));
    // Two screens 1366 wide in a picture 4098 wide have scale 1.5: the first ends at 2049, where
    // the second starts.
    const QPoint bottomRight(qRound((offset.x() + screen.width()) * sx),
                             qRound((offset.y() + screen.height()) * sy));
    // QRect takes its bottom right corner as the last pixel inside, hence one less than the edge.
    return QRect(topLeft, bottomRight - QPoint(1, 1)).intersected(QRect(QPoint(), imageSize));
}

ScreenCaptureResult cutScreenFromLayout(const QImage& layoutImage, const QList<QRect>& screens,
                                        qsizetype index, QSize pixelSize) {
    if (index < 0 || index >= screens.size())
        return ScreenCaptureResult::failure(
            {ScreenCaptureError::Kind::other, QStringLiteral("The screen to capture is gone."), 1});
    const QRect part = partOfLayoutImage(screens[index], layoutBounds(screens), layoutImage.size());
    if (part.isEmpty())
        return ScreenCaptureResult::failure(
            {ScreenCaptureError::Kind::other,
             QStringLiteral("The screenshot does not show the screen to capture."), 1});
    QImage image = layoutImage.copy(part);
    // The aspect ratio is ignored because rounding can leave the part a pixel off, and the result
    // must have exactly the size asked for.
    if (!pixelSize.isEmpty() && pixelSize != image.size())
        image = image.scaled(pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return {std::move(image), std::nullopt};
}
