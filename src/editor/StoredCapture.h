// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "annotation/Annotation.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>

// A capture taken earlier (a pin, a recent capture) as the editor needs it to
// be opened again with its marks still editable. Kept apart from where it was
// taken: the marks are relative to the capture's own top-left, so it can be
// opened at any place of any screen.
struct StoredCapture {
    // The selection's own pixels, without its marks.
    QImage image;
    // The image's pixels per point (the scale of the screen it was taken on).
    double scale = 1;
    // Where it goes, in points from the top-left corner of the screen it is
    // opened on; drawn into this rectangle, which is normally the image's
    // size in points (image size / scale).
    QRectF area;
    // In points, from the top-left corner of `area`.
    QList<Annotation> marks;

    QSizeF sizeInPoints() const { return QSizeF(image.size()) / (scale > 0 ? scale : 1); }
};

// Where `area` is selected on a screen of `screenSize` points: where it was
// asked to be when it lies wholly on the screen; else (it was stored on a
// larger screen, or one laid out otherwise) at the screen's top-left, at its
// own size, so a capture larger than the screen is cut at the right and
// bottom edges by the editor.
QRectF placedOnScreen(QRectF area, QSizeF screenSize);

// `marks` with every point moved by `offset`.
QList<Annotation> marksMovedBy(QList<Annotation> marks, QPointF offset);

// `screen` (at `screenScale` pixels per point) with `capture`'s image drawn
// over `area` (in points). Where the two scales agree and `area` is the
// image's size, the pixels are copied as they are; otherwise they are
// resampled to fit.
QImage screenWithCapture(QImage screen, double screenScale, const QImage& image, QRectF area);
