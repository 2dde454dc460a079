// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ScreenCapture.h"

#include <QImage>
#include <QList>
#include <QRect>

// The screenshot portal hands back one picture of the whole layout: every
// output where the compositor places it, in logical coordinates scaled to
// pixels (wlroots scales the whole layout by the largest output scale; with
// scale 1 everywhere it is the layout itself). Qt's screen geometries are the
// same logical coordinates, so each screen's part of the picture is its
// geometry, moved to the layout's top-left corner and scaled by the picture's
// size over the layout's.

// The smallest rectangle that holds every screen.
QRect layoutBounds(const QList<QRect>& screens);

// Where `screen` lies in a picture of `layout` that is `imageSize` large,
// clipped to the picture.
QRect partOfLayoutImage(const QRect& screen, const QRect& layout, QSize imageSize);

// Screen `index` of `screens` cut from the layout picture, resampled to
// `pixelSize` where its part is of another size (an empty size keeps it).
ScreenCaptureResult cutScreenFromLayout(const QImage& layoutImage, const QList<QRect>& screens,
                                        qsizetype index, QSize pixelSize);
