// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/SelectionRender.h"

#include "annotation/Rendering.h"
#include "output/PngWriter.h"

#include <QColorSpace>
#include <QPainter>

#include <cmath>

std::optional<QRectF> exportArea(std::optional<QRectF> selection, QRectF bounds) {
    if (!selection)
        return std::nullopt;
    const QRectF s = selection->normalized();
    const double left = std::floor(s.left());
    const double top = std::floor(s.top());
    const QRectF integral(left, top, std::ceil(s.right()) - left, std::ceil(s.bottom()) - top);
    const QRectF area = integral.intersected(bounds);
    if (!(area.width() >= 1 && area.height() >= 1))
        return std::nullopt;
    return area;
}

QSize exportPixelSize(QRectF area, double scale) {
    // std::round rounds halves away from zero.
    return QSize(int(std::round(area.width() * scale)), int(std::round(area.height() * scale)));
}

std::optional<QImage> renderSelectionImage(const SelectionScene& scene) {
    // A screen at a fractional scale is up to half a point larger to Qt than
    // its pixels (2560 pixels at 1.5 are 1707 points, 2560.5 pixels): the area
    // ends where the capture does, so a selection up to the edge is the
    // screen's own pixels and no pixel column of nothing.
    const QRectF captured(scene.bounds.topLeft(), scene.screenImage.deviceIndependentSize());
    const std::optional<QRectF> area =
        exportArea(scene.selection, scene.bounds.intersected(captured));
    if (!area)
        return std::nullopt;
    const QSize size = exportPixelSize(*area, scene.scale);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    const QColorSpace space = scene.screenImage.colorSpace();
    image.setColorSpace(space.isValid() ? space : QColorSpace(QColorSpace::SRgb));
    const int dotsPerMeter = int(std::lround(scene.scale * 72 / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);

    QPainter painter(&image);
    // Everything below is drawn in editor points; the transform makes them pixels.
    painter.scale(scene.scale, scene.scale);
    painter.translate(-area->topLeft());
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // At its own size: the bounds may be up to half a point larger (rounded).
    painter.drawImage(QRectF(scene.bounds.topLeft(), scene.screenImage.deviceIndependentSize()),
                      scene.screenImage);
    painter.restore();
    drawMarks(painter, scene.annotations, MarkCanvas{scene.screenImage, scene.bounds});
    painter.end();
    return image;
}

std::optional<UnmarkedSelection> unmarkedSelection(const SelectionScene& scene) {
    const QRectF captured(scene.bounds.topLeft(), scene.screenImage.deviceIndependentSize());
    const std::optional<QRectF> area =
        exportArea(scene.selection, scene.bounds.intersected(captured));
    if (!area)
        return std::nullopt;
    // The same pixels renderSelectionImage starts from, without a resampling:
    // the corner at the nearest pixel, the size as the export's.
    const QPointF corner = (area->topLeft() - scene.bounds.topLeft()) * scene.scale;
    const QRect pixels = QRect(QPoint(int(std::lround(corner.x())), int(std::lround(corner.y()))),
                               exportPixelSize(*area, scene.scale))
                             .intersected(scene.screenImage.rect());
    if (pixels.isEmpty())
        return std::nullopt;
    UnmarkedSelection kept{scene.screenImage.copy(pixels), scene.annotations, area->topLeft()};
    if (kept.pixels.isNull())
        return std::nullopt;
    kept.pixels.setDevicePixelRatio(scene.scale);
    for (Annotation& mark : kept.marks)
        for (QPointF& point : mark.points)
            point -= area->topLeft();
    return kept;
}

std::optional<RenderedSelection> renderSelection(const SelectionScene& scene) {
    const std::optional<QImage> image = renderSelectionImage(scene);
    if (!image)
        return std::nullopt;
    QByteArray png = encodePng(*image);
    if (png.isEmpty())
        return std::nullopt;
    return RenderedSelection{std::move(png), image->size()};
}
