// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

// The steps a pinned capture goes through under the wheel, and where it lies
// at each, apart from the window so they are tested alone.

// The zoom levels, in percent of the capture's own size; 100 is pixel for
// pixel at the screen's scale.
inline constexpr int pinZoomSteps[] = {25,  33,  50,  67,  75,  90,  100, 110, 125,
                                       150, 175, 200, 250, 300, 400, 500, 800};
// The opacity levels, in percent. The floor keeps the pin plainly visible:
// below about a third it reads as gone and is easily lost over a busy screen.
inline constexpr int pinOpacityFloor = 30;
inline constexpr int pinOpacityStep = 10;

// The level `notches` wheel notches from `percent` (positive: larger), held
// at the first and last step. A level between steps (never set by the steps
// themselves) goes to the nearest step in that direction.
int steppedZoom(int percent, int notches);

// The opacity `notches` notches from `percent` (positive: more opaque), held
// between the floor and 100.
int steppedOpacity(int percent, int notches);

// What the pin shows while its zoom changes: "150 %", as a desktop writes a
// percentage (a space before the sign).
QString zoomLabel(int percent);

// The pin's frame (in points) at a new zoom: its size is the capture's size in
// points at that zoom, and the point under `anchor` (the pointer) stays
// where it is, so the capture grows and shrinks around what the user points at.
QRectF zoomedFrame(QRectF frame, QSizeF naturalSize, int percent, QPointF anchor);

// Wheel movement gathered into whole notches: a mouse wheel turns 120 units a
// notch, a touchpad sends many small deltas that add up to one.
class WheelNotches final {
public:
    // The whole notches that `delta` completes; the rest waits for more.
    int add(int delta);

private:
    int m_pending = 0;
};
