// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

class QWidget;

// The dark rounded surface of the program's floating windows (toasts, the
// scrolling capture's status panel): opaque enough to read white text over
// any wallpaper.
inline constexpr QColor floatingSurfaceColor(24, 24, 26, 222);

// Cuts `window` to a rectangle with corners of `radius`. Without a compositing
// manager X11 has no translucent windows, and the corners outside the rounded
// surface would show black; the shape costs nothing where translucency works.
// The surface inside is then painted flat: an antialiased edge would leave
// half-transparent pixels within the shape, and those too show near black
// without a compositor. Call it whenever the window is resized.
void cutToRoundedRect(QWidget& window, double radius);
