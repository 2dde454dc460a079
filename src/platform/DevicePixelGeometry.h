// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

class QWindow;

// Gives a shown top-level window a rectangle in device pixels. Qt sizes
// windows in points, and at a fractional scale a monitor may be no whole
// number of points wide (2560 pixels at 1.5 are 1706.67 points): Qt's nearest
// window then reaches a pixel into the next monitor. Where the windowing
// system sizes windows in pixels (X11) this sets the exact rectangle; a
// Wayland compositor sizes a full-screen window itself, so there is none.
class DevicePixelGeometry {
public:
    virtual ~DevicePixelGeometry() = default;
    // `devicePixels` in the windowing system's pixels of the whole desktop.
    // Qt keeps the geometry it knows in points; the window is drawn as before
    // and whatever its buffer has beyond the rectangle is cut off.
    virtual void setGeometry(QWindow& window, QRect devicePixels) = 0;
};
