// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "annotation/Rendering.h"

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QTransform>

// Draws marks as drawMarks does, but keeps each mark's picture (with its shadow)
// as a small transparent image between calls. When one mark of fifty moves, the
// other forty-nine are composited from their images instead of being stroked,
// shadowed and blurred again. Compositing premultiplied pictures gives the same
// result as drawing them one after another onto the destination.
class MarkTiles final {
public:
    void drawMarks(QPainter& painter, const QList<Annotation>& marks, const MarkCanvas& canvas);

private:
    struct Tile {
        Annotation mark;
        QTransform transform;
        qint64 screenKey = 0;
        QImage image;
        QPoint origin;
        quint64 lastUse = 0;
    };

    const Tile* tileFor(const Annotation& mark, const QTransform& toDevice, QSize deviceSize,
                        double dpr, const MarkCanvas& canvas);

    QMultiHash<size_t, Tile> m_tiles;
    quint64 m_call = 0;
};
