// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// Where a virtual pointer goes for a point of the Wayland back-end's desktop.
// That desktop places each screen's pixels at the screen's logical top-left
// corner (a screen at logical (1920, 0) with scale 2 covers pixels 1920 to
// 1920 + 2 x its logical width), while the compositor takes an absolute pointer
// position as a fraction of its whole output layout in logical coordinates,
// which is what Qt's screen geometries are.

struct ScreenPlace {
    // In logical coordinates, as QScreen::geometry() gives it.
    QRect geometry;
    // The screen's size in pixels.
    QSize pixelSize;
};

// The application's screens as QScreen has them.
QList<ScreenPlace> screenPlaces();

// An absolute position: x of xExtent across the layout, y of yExtent down it.
struct AbsolutePointerPosition {
    quint32 x = 0;
    quint32 y = 0;
    quint32 xExtent = 0;
    quint32 yExtent = 0;
    friend bool operator==(const AbsolutePointerPosition&,
                           const AbsolutePointerPosition&) = default;
};

// The position of `pixel` on the screen whose pixels hold it; none when no
// screen does.
std::optional<AbsolutePointerPosition> absolutePointerPosition(const QList<ScreenPlace>& screens,
                                                               QPoint pixel);

// Where the pointer waits between scroll steps: the bottom-right pixel of the
// screen holding `pixel`. The screenshot shows the seat's cursor, and an
// arrow whose tip sits on a screen's last pixel shows no more than that pixel
// (and leaves the page no hover effect to change between frames); none when
// no screen holds `pixel`.
std::optional<QPoint> waitingPixel(const QList<ScreenPlace>& screens, QPoint pixel);
