#pragma once

#include <QImage>

// A QImage for a whole screen or larger. Faulting in fresh memory costs more
// than filling it on these machines (tens of milliseconds for one 4K screen);
// where Linux offers transparent huge pages, 2 MB pages take that cost down by
// two orders of magnitude. Smaller images, or a refused request, take Qt's own
// allocation. The pixels are uninitialised.
QImage allocateLargeImage(QSize size, QImage::Format format);
