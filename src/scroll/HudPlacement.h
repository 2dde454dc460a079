// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the two small windows of a scrolling capture go. Everything is in Qt's
// global points (top-left origin, y downward).

// Points between the capture area and the dashed frame's outer edge.
inline constexpr int borderOutset = 3;

// The top-left corner of a status panel of `panel` size for `area` on a screen
// whose visible frame (without panels and docks) is `visible`: centred 10
// points below the area; above it when there is no room below; 20 points above
// the visible frame's bottom when there is room on neither side; and held 8
// points inside the visible frame on the left and right.
QPoint hudPosition(QSize panel, QRect area, QRect visible);

// As hudPosition(), for a desktop whose screenshots show the panel (Wayland):
// where hudPosition() would put it over the area, it goes beside the area
// instead, at the same height, 10 points to its right or else to its left,
// when the visible frame has room there. Over the area only when it has
// none: the panel must then keep out of every frame some other way.
QPoint hudPositionOffArea(QSize panel, QRect area, QRect visible);

// The frame window's geometry: `area` grown by borderOutset on every side.
QRect borderGeometry(QRect area);
