// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ScreenCapture.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

// Which screen a capture is taken of, decided from plain values so the rule
// can be tested without real screens.

// The first of `frames` (global points, top-left origin) that contains the
// pointer; else `primary`; else the first frame. None only when there is no
// frame at all. A frame holds its left and top edges but not its right and
// bottom ones, so a pointer on the border between two side-by-side screens
// belongs to exactly one of them.
std::optional<int> screenIndexUnderPointer(QPoint pointer, const QList<QRect>& frames,
                                           std::optional<int> primary);

// The first of `frames` that holds the largest part of `window` (all in the
// same coordinates), or none when it lies on no frame: a window across two
// screens is taken on the one that shows most of it.
std::optional<int> screenIndexHoldingMostOf(const QRect& window, const QList<QRect>& frames);

// The display whose id is `wanted`, else the first listed; none when the list
// is empty.
const CaptureDisplay* displayToCapture(const std::vector<CaptureDisplay>& displays, quint32 wanted);
