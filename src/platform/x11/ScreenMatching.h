// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ScreenCapture.h"

#include <QList>
#include <QRect>
#include <QString>

// What Qt tells of one screen.
struct ScreenFacts {
    QString name;
    QRect geometry;
    qreal devicePixelRatio = 1.0;
};

// How X11 reports screens: the root window spans the whole desktop in device
// pixels and each RandR monitor is a rectangle of it. Qt names a QScreen
// after the monitor, keeps its top-left corner in device pixels and divides
// only its size by the scale factor. So a display is found among the screens
// by its name, else by that corner and the scaled size. Returns the index in
// `screens`, or -1.
int screenShowingDisplay(const CaptureDisplay& display, const QList<ScreenFacts>& screens);
