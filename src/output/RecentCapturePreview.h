// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "annotation/Annotation.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

// How a recent capture's time reads in a list, seen at `now` (both in local
// time): "14:32" the same day, "Yesterday 14:32", "16 Dec 14:32" within the
// year, "16 Dec 2025 14:32" before it. The clock is 24-hour in every
// language, as the editor's own texts are English.
QString recentCaptureTimeText(const QDateTime& time, const QDateTime& now);

// `pixels` (their devicePixelRatio the capture's scale) with `marks` drawn
// over them, fitted within `box` device-independent pixels at `ratio` device
// pixels each: what a menu shows of a recent capture. Null for null pixels.
QImage recentCaptureThumbnail(const QImage& pixels, const QList<Annotation>& marks, QSize box,
                              double ratio = 1);
