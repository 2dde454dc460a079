// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "annotation/Annotation.h"

#include <QImage>
#include <QList>
#include <QRectF>

class QPainter;

// What blur areas resample: the capture as taken (never other marks), with its
// devicePixelRatio set so that its size in points is `bounds`' size.
struct MarkCanvas {
    const QImage& screenImage;
    QRectF bounds;
};

// The same routines draw the live editor (points) and the exported bitmap (the
// painter's transform maps points to pixels), so what is seen is what is saved.
// Blur areas go under every other mark whatever the list order.
void drawMarks(QPainter& painter, const QList<Annotation>& marks, const MarkCanvas& canvas);
void drawMark(QPainter& painter, const Annotation& mark);
void drawPixelated(QPainter& painter, const QRectF& area, const MarkCanvas& canvas);

// The colour of a counter's number on a badge of `badge` colour: black only on
// very light, nearly grey badges.
QColor counterLabelColor(const QColor& badge);
