// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "annotation/Tool.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

// One mark on a capture, a plain value: undo snapshots copy whole lists of them.
// Coordinates are editor points, origin top-left, y downward.
//
// points per tool: arrow [tail, tip]; line [start, end]; rectangle and blur
// [corner, opposite corner] in either order; pen and marker the polyline (a
// stroke starts with the press point twice); text [top-left of its field];
// counter [centre of the badge].
struct Annotation {
    Tool tool = Tool::arrow;
    QColor color = Qt::red;
    double width = 4;
    QList<QPointF> points;
    QString text;         // text marks only
    double fontSize = 18; // text size, or the counter's badge size parameter
    qint64 number = 0;    // the counter's step number

    friend bool operator==(const Annotation&, const Annotation&) = default;
};
