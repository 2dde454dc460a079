// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "annotation/Annotation.h"
#include "annotation/MarkTiles.h"

#include <optional>
#include <QImage>
#include <QList>
#include <QRect>
#include <QTransform>

class QPainter;

// The screen under the selection with the committed marks drawn on it, in device
// pixels, kept between redraws. While a mark is dragged out only that mark
// changes, so a redraw copies this layer and draws the one mark on top instead
// of drawing fifty marks and their shadows again on every mouse event. It is
// rebuilt whenever the list, the re-edited mark, the selection or the painter's
// transform differ from what it was made for, so the picture is the one a full
// redraw would give.
class MarksLayer final {
public:
    // Draws the selection's content: the layer, made anew if anything changed.
    void draw(QPainter& painter, const QImage& screenImage, const QRectF& bounds,
              const QRectF& selection, const QList<Annotation>& visibleMarks);

private:
    QImage m_layer;
    QList<Annotation> m_marks;
    QRect m_deviceRect;
    QTransform m_transform;
    qint64 m_screenKey = 0;
    MarkTiles m_tiles;
};
