// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <QRectF>

class QPainter;

// QPainter has no drop shadow. This paints `shape` (in the painter's logical
// coordinates, covering at most `logicalBounds`) into a small mask the size of
// those bounds in device pixels, blurs its alpha, and composites it black at
// 0.35 one point below. Only the mark's own box is touched, so the cost follows
// the mark's size, not the screen's.
void drawDropShadow(QPainter& painter, const QRectF& logicalBounds,
                    const std::function<void(QPainter&)>& shape);
