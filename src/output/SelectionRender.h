// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "annotation/Annotation.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>

#include <optional>

// What an output action needs of the editor to make its image.
struct SelectionScene {
    // The capture, its devicePixelRatio set so that its size in points is `bounds`' size
    // (up to half a point less at a fractional scale, where Qt rounds the screen up).
    const QImage& screenImage;
    QRectF bounds;
    double scale = 1;
    std::optional<QRectF> selection;
    // Every finished mark; a mark still being dragged out is not part of the output.
    const QList<Annotation>& annotations;
};

// The finished image, encoded once for every output (clipboard, file, upload).
struct RenderedSelection {
    QByteArray png;
    QSize pixelSize;
};

// The area that is exported: the selection grown to whole points (origin down,
// far edges up) so that marks and screen pixels at its rim are not halved, then
// cut to the screen. None when less than one point remains either way.
std::optional<QRectF> exportArea(std::optional<QRectF> selection, QRectF bounds);

// `area` in pixels at `scale`, each side rounded to the nearest whole pixel with
// halves away from zero (3 points at 1.5 are 5 pixels, not 4).
QSize exportPixelSize(QRectF area, double scale);

// The selection with its marks at the screen's full pixel resolution. Marks
// reaching out of the selection are cut at its edge. None without a selection,
// with less than one point of it on the screen, or when memory runs out.
std::optional<QImage> renderSelectionImage(const SelectionScene& scene);

// The capture as it is kept to be edited again: the exported area's own
// pixels without marks, and the marks moved so that the area's top-left
// corner is their origin. None where renderSelectionImage has none.
struct UnmarkedSelection {
    QImage pixels;
    QList<Annotation> marks;
    // The area's top-left corner in the editor's points.
    QPointF corner;
};
std::optional<UnmarkedSelection> unmarkedSelection(const SelectionScene& scene);

// renderSelectionImage encoded as PNG. The file carries scale x 72 pixels per
// inch, so viewers that honour it show the image at its size in points.
std::optional<RenderedSelection> renderSelection(const SelectionScene& scene);
