// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/MarksLayer.h"

#include "annotation/Rendering.h"
#include "platform/LargeImage.h"

#include <QPaintDevice>
#include <QPainter>

void MarksLayer::draw(QPainter& painter, const QImage& screenImage, const QRectF& bounds,
                      const QRectF& selection, const QList<Annotation>& visibleMarks) {
    const QTransform toDevice = painter.deviceTransform();
    QPaintDevice* device = painter.device();
    const double dpr = device->devicePixelRatioF();
    // Rounded outward to whole device pixels, then cut to the device: a selection from x 10.2 to
    // 30.2 at scale 2 maps to 20.4 to 60.4 and takes columns 20 to 60.
    const QRect deviceRect = toDevice.mapRect(selection).toAlignedRect() &
                             QRect(0, 0, int(device->width() * dpr), int(device->height() * dpr));
    if (deviceRect.isEmpty())
        return;

    // The cache key tells whether the screen image changed without comparing its pixels.
    const bool stale = m_layer.isNull() || deviceRect != m_deviceRect || toDevice != m_transform ||
                       screenImage.cacheKey() != m_screenKey || visibleMarks != m_marks;
    if (stale) {
        // Reused while the selection keeps its size: fresh memory for a 4K layer
        // costs more to fault in than the drawing itself.
        if (m_layer.size() != deviceRect.size())
            m_layer = allocateLargeImage(deviceRect.size(), QImage::Format_ARGB32_Premultiplied);
        // toDevice already includes the pixel ratio, and a reused layer still carries the one set
        // after its last drawing; leaving it would scale twice.
        m_layer.setDevicePixelRatio(1);
        QPainter layer(&m_layer);
        // Shifts the device rectangle's top-left corner to the layer's (0, 0).
        layer.setTransform(toDevice * QTransform::fromTranslate(-deviceRect.x(), -deviceRect.y()));
        layer.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Overwrites what a reused layer still holds instead of blending with it.
        layer.setCompositionMode(QPainter::CompositionMode_Source);
        layer.drawImage(bounds, screenImage);
        layer.setCompositionMode(QPainter::CompositionMode_SourceOver);
        layer.setRenderHint(QPainter::Antialiasing);
        layer.setRenderHint(QPainter::TextAntialiasing);
        layer.setClipRect(selection);
        m_tiles.drawMarks(layer, visibleMarks, MarkCanvas{screenImage, bounds});
        layer.end();
        // With the ratio back, drawing the layer below maps one layer pixel to one device pixel.
        m_layer.setDevicePixelRatio(dpr);
        m_deviceRect = deviceRect;
        m_transform = toDevice;
        m_screenKey = screenImage.cacheKey();
        m_marks = visibleMarks;
    }

    painter.save();
    painter.resetTransform(); // logical units are now device pixels / dpr
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(deviceRect.topLeft()) / dpr, m_layer);
    painter.restore();
}
