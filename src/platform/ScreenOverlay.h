// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRect>

#include <memory>

class QScreen;

// A picture shown by ScreenOverlay; it goes with this object.
class OverlayPicture {
public:
    virtual ~OverlayPicture() = default;
};

// Pictures above every window of the desktop, each at a place of its own,
// that take no click, no wheel and never the keyboard (a scrolling capture's
// frame). A Wayland desktop lets no window of the toolkit's do that; where
// Qt's windows can (X11), or nothing can (GNOME), there is none.
class ScreenOverlay {
public:
    virtual ~ScreenOverlay() = default;
    // Shows `picture` over `rect` (global points) of `screen`; the picture has
    // the screen's pixels, scaled as it is. None when the desktop refused.
    virtual std::unique_ptr<OverlayPicture> show(const QImage& picture, QRect rect,
                                                 const QScreen& screen) = 0;
};
