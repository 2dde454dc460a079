// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/OwnWindowCover.h"

OwnWindowCover coverOwnWindows(const std::vector<StackedWindow>& bottomToTop, const QRect& area) {
    OwnWindowCover cover;
    QRegion above;   // everything stacked over the window at hand
    QRegion pending; // own pixels still waiting for a window below them
    for (int i = int(bottomToTop.size()) - 1; i >= 0; --i) {
        const QRegion rect = bottomToTop[i].drawn().intersected(area);
        if (rect.isEmpty())
            continue;
        if (bottomToTop[i].own) {
            pending += rect.subtracted(above);
        } else {
            const QRegion part = pending.intersected(rect);
            if (!part.isEmpty()) {
                cover.fills.push_back({i, part});
                pending -= part;
            }
        }
        above += rect;
    }
    cover.background = pending;
    return cover;
}
