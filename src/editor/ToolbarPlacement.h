// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Where the editor's toolbar goes for a selection: right-aligned under it, else
// above it, else inside along its bottom edge; always kept 8 points from the
// view's left and right edges. All in editor points.
QPointF toolbarOrigin(QSizeF toolbarSize, const QRectF& selection, QSizeF viewSize);
