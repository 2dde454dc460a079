// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/PinSteps.h"

#include <algorithm>
#include <iterator>

namespace {
constexpr int unitsPerNotch = 120;
} // namespace

int steppedZoom(int percent, int notches) {
    const int* first = std::begin(pinZoomSteps);
    const int* last = std::end(pinZoomSteps);
    for (; notches > 0; --notches) {
        const int* next = std::upper_bound(first, last, percent);
        if (next == last)
            break;
        percent = *next;
    }
    for (; notches < 0; ++notches) {
        const int* at = std::lower_bound(first, last, percent);
        if (at == first)
            break;
        percent = *std::prev(at);
    }
    return std::clamp(percent, *first, *std::prev(last));
}

int steppedOpacity(int percent, int notches) {
    return std::clamp(percent + notches * pinOpacityStep, pinOpacityFloor, 100);
}

QString zoomLabel(int percent) {
    return QStringLiteral("%1 %").arg(percent);
}

QRectF zoomedFrame(QRectF frame, QSizeF naturalSize, int percent, QPointF anchor) {
    const QSizeF size = naturalSize * (percent / 100.0);
    if (frame.isEmpty())
        return QRectF(frame.topLeft(), size);
    // Where the anchor lies in the frame, as a fraction of it: the same
    // fraction of the new frame lies under the anchor.
    const double fx = std::clamp((anchor.x() - frame.left()) / frame.width(), 0.0, 1.0);
    const double fy = std::clamp((anchor.y() - frame.top()) / frame.height(), 0.0, 1.0);
    const QPointF fixed(frame.left() + fx * frame.width(), frame.top() + fy * frame.height());
    return QRectF(fixed - QPointF(fx * size.width(), fy * size.height()), size);
}

int WheelNotches::add(int delta) {
    // A turn back the other way starts afresh rather than paying off the rest.
    if ((delta > 0 && m_pending < 0) || (delta < 0 && m_pending > 0))
        m_pending = 0;
    m_pending += delta;
    const int notches = m_pending / unitsPerNotch;
    m_pending -= notches * unitsPerNotch;
    return notches;
}
