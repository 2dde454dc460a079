// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/ScreenMatching.h"

// Tries the name on all screens before any geometry, so a name match late in the list beats an
// earlier match by corner and size.
int screenShowingDisplay(const CaptureDisplay& display, const QList<ScreenFacts>& screens) {
    for (int i = 0; i < screens.size(); ++i) {
        if (!display.name.isEmpty() && screens[i].name == display.name)
            return i;
    }
    for (int i = 0; i < screens.size(); ++i) {
        const ScreenFacts& screen = screens[i];
        // 1280x720 at ratio 1.5 gives 1920x1080.
        const QSize pixels = (QSizeF(screen.geometry.size()) * screen.devicePixelRatio).toSize();
        if (screen.geometry.topLeft() == display.pixelGeometry.topLeft() &&
            pixels == display.pixelGeometry.size())
            return i;
    }
    return -1;
}
