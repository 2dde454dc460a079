// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/ScreenChoice.h"

#include <algorithm>

namespace {
// With frames 1920 wide at x 0 and x 1920, x 1919 falls in the first and x 1920 in the second. A
// frame of no width or height holds no point.
bool holds(const QRect& frame, QPoint p) {
    return p.x() >= frame.x() && p.x() < frame.x() + frame.width() && p.y() >= frame.y() &&
           p.y() < frame.y() + frame.height();
}
} // namespace

std::optional<int> screenIndexUnderPointer(QPoint pointer, const QList<QRect>& frames,
                                           std::optional<int> primary) {
    for (int i = 0; i < frames.size(); ++i) {
        if (holds(frames[i], pointer))
            return i;
    }
    // The index is checked against the list before it is handed back, so a caller can use it on
    // `frames` directly.
    if (primary && *primary >= 0 && *primary < frames.size())
        return primary;
    if (!frames.isEmpty())
        return 0;
    return std::nullopt;
}

std::optional<int> screenIndexHoldingMostOf(const QRect& window, const QList<QRect>& frames) {
    std::optional<int> best;
    qint64 bestArea = 0;
    for (int i = 0; i < frames.size(); ++i) {
        const QRect shared = frames[i].intersected(window);
        const qint64 area = qint64(shared.width()) * shared.height();
        // Strictly greater, so on a tie, such as 400 points of width on each of two screens, the
        // earlier frame stays.
        if (!shared.isEmpty() && area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

const CaptureDisplay* displayToCapture(const std::vector<CaptureDisplay>& displays,
                                       quint32 wanted) {
    const auto match = std::find_if(displays.begin(), displays.end(),
                                    [wanted](const CaptureDisplay& d) { return d.id == wanted; });
    if (match != displays.end())
        return &*match;
    // The result points into `displays`, so it is good only while that vector lives unchanged.
    return displays.empty() ? nullptr : &displays.front();
}
