// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "annotation/Annotation.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QUrl>

#include <optional>

class QImage;
class QIODevice;

// What a recent capture keeps beside its pixels. `marks` are in the capture's
// own points: (0, 0) is its top-left corner, and its pixels are points x
// `scale`.
struct RecentCaptureInfo {
    QDateTime time;
    double scale = 1;
    QList<Annotation> marks;
    // The public link, once an upload of it has finished.
    QUrl link;
    QSize pixelSize;
    // Where its top-left corner was on the screen, in points: it reopens there.
    QPointF corner;

    friend bool operator==(const RecentCaptureInfo&, const RecentCaptureInfo&) = default;
};

// One file holds one capture: a PNG of its unmarked pixels that any viewer
// opens, with the rest in iTXt chunks ahead of the image data, where they are
// read without decoding the image. None when memory runs out.
QByteArray encodeRecentCapture(const QImage& pixels, const RecentCaptureInfo& info);

// `png` with `link` in place of any link it held, or none when `png` is not
// a PNG as encodeRecentCapture writes one.
std::optional<QByteArray> withRecentCaptureLink(const QByteArray& png, const QUrl& link);

// The information at the start of a capture file, read up to its image data;
// none for a file that is not a whole capture of Tavik's (another program's
// PNG, a damaged chunk, a file cut short before the PNG's end marker).
// `file` is open for reading and can seek.
std::optional<RecentCaptureInfo> readRecentCaptureInfo(QIODevice& file);
