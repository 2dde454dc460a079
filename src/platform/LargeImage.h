// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

// A QImage for a whole screen or larger. Faulting in fresh memory costs more
// than filling it on these machines (tens of milliseconds for one 4K screen);
// where Linux offers transparent huge pages, 2 MB pages take that cost down by
// two orders of magnitude. Smaller images, or a refused request, take Qt's own
// allocation. The pixels are uninitialised.
QImage allocateLargeImage(QSize size, QImage::Format format);

// Maps in every page of an image that is about to be drawn all over (a fresh
// window backing store, which the windowing system allocates) in one call,
// rather than one fault per 4 KB page as the drawing reaches it: that halves
// the first frame of a 4K window here. Does nothing where Linux is older than
// 5.14; the pixels are not touched.
void populatePagesForWriting(const QImage& image);
