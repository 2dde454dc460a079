// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QRegion>

#include <vector>

// One child of the root window as the capture sees it: its outer rectangle
// (border included) in root pixels, and whether it belongs to this program.
struct StackedWindow {
    QRect rect;
    bool own = false;
    // The part of `rect` it draws, in root pixels, where it is cut to a shape;
    // empty for all of it.
    QRegion shape;

    QRegion drawn() const { return shape.isEmpty() ? QRegion(rect) : shape.intersected(rect); }
};

// Where the pixels under this program's own windows come from.
struct OwnWindowCover {
    struct Fill {
        // Index into the stacking list.
        int window = 0;
        // Root pixels to read from that window's own contents.
        QRegion region;
    };
    // Nearest first: the window just below an own window is asked before the
    // ones under it.
    std::vector<Fill> fills;
    // Parts of own windows over the bare root window: its background shows there.
    QRegion background;

    bool isEmpty() const { return fills.empty() && background.isEmpty(); }
};

// The parts of `area` where an own window is what the screen shows, and for
// each of them the topmost other window beneath it. `bottomToTop` is the
// stacking order X reports (QueryTree), mapped windows only. An other window
// stacked above an own one is already what the screen shows, so it is never
// replaced.
OwnWindowCover coverOwnWindows(const std::vector<StackedWindow>& bottomToTop, const QRect& area);
