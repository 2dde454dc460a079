// SPDX-License-Identifier: GPL-3.0-or-later
#include "annotation/MarkTiles.h"

#include "annotation/Geometry.h"

#include <QPaintDevice>
#include <QPainter>

namespace {

// Room around a mark's box for its drop shadow (blur and drop), in points.
constexpr double shadowRoom = 6;

// Only narrows the search: tileFor() compares the whole mark and transform, so two marks with the
// same hash cannot get each other's picture.
size_t markHash(const Annotation& mark, const QTransform& t) {
    size_t seed = qHashMulti(0, int(mark.tool), mark.color.rgba(), mark.width, mark.text,
                             mark.fontSize, mark.number, t.m11(), t.m22(), t.dx(), t.dy());
    for (const QPointF& p : mark.points)
        seed = qHashMulti(seed, p.x(), p.y());
    return seed;
}

// In editor points. A blur reads two points unchecked, so drawMarks() must leave out blurs with
// fewer.
QRectF areaOf(const Annotation& mark, const QRectF& bounds) {
    if (mark.tool == Tool::blur)
        return normalizedRect(mark.points[0], mark.points[1]) & bounds;
    return insetRect(boundingRect(mark), -shadowRoom, -shadowRoom);
}

} // namespace

const MarkTiles::Tile* MarkTiles::tileFor(const Annotation& mark, const QTransform& toDevice,
                                          QSize deviceSize, double dpr, const MarkCanvas& canvas) {
    const size_t key = markHash(mark, toDevice);
    // A blur shows the screen's pixels and must be redrawn when that image changes; the other
    // marks do not depend on it and keep their tile.
    const qint64 screenKey = mark.tool == Tool::blur ? canvas.screenImage.cacheKey() : 0;
    for (auto it = m_tiles.find(key); it != m_tiles.end() && it.key() == key; ++it)
        if (it->mark == mark && it->transform == toDevice && it->screenKey == screenKey) {
            // Without this, drawMarks() would drop the tile at the end of the call.
            it->lastUse = m_call;
            return &*it;
        }

    // Rounded outward to whole pixels, then cut to the device. A mark entirely outside gets a tile
    // without an image, which is remembered like the others.
    const QRect box = toDevice.mapRect(areaOf(mark, canvas.bounds)).toAlignedRect() &
                      QRect(QPoint(0, 0), deviceSize);
    Tile tile{mark, toDevice, screenKey, {}, box.topLeft(), m_call};
    if (!box.isEmpty()) {
        tile.image = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
        tile.image.fill(Qt::transparent);
        {
            QPainter p(&tile.image);
            // Shifts the box to the image's corner: with a box at (120, 80), that device pixel
            // becomes (0, 0).
            p.setTransform(toDevice * QTransform::fromTranslate(-box.x(), -box.y()));
            if (mark.tool == Tool::blur)
                drawPixelated(p, normalizedRect(mark.points[0], mark.points[1]), canvas);
            else
                drawMark(p, mark);
        }
        // Tagged once, while the image is not shared: tagging a shared QImage copies it.
        tile.image.setDevicePixelRatio(dpr);
    }
    // The pointer leads into m_tiles, so use it before the next insertion or removal. A changed
    // mark gets a new tile, and its old one goes when drawMarks() cleans up.
    return &*m_tiles.insert(key, std::move(tile));
}

void MarkTiles::drawMarks(QPainter& painter, const QList<Annotation>& marks,
                          const MarkCanvas& canvas) {
    ++m_call;
    // Has to be read before resetTransform(), which discards the view's scale and offset.
    const QTransform toDevice = painter.deviceTransform();
    QPaintDevice* device = painter.device();
    const double dpr = device->devicePixelRatioF();
    const QSize deviceSize(int(device->width() * dpr), int(device->height() * dpr));

    painter.save();
    painter.resetTransform(); // logical units are now device pixels / dpr
    auto composite = [&](const Annotation& mark) {
        const Tile* tile = tileFor(mark, toDevice, deviceSize, dpr, canvas);
        // A tile at device pixel (120, 80) is drawn at (60, 40) when dpr is 2, so its pixels land
        // one to one.
        if (!tile->image.isNull())
            painter.drawImage(QPointF(tile->origin) / dpr, tile->image);
    };
    // Blurs go first, whatever their place in the list, so the other marks stay sharp on top of
    // them.
    for (const Annotation& mark : marks)
        if (mark.tool == Tool::blur && mark.points.size() >= 2)
            composite(mark);
    for (const Annotation& mark : marks)
        if (mark.tool != Tool::blur)
            composite(mark);
    painter.restore();

    // Pictures of marks that are no longer drawn are let go.
    m_tiles.removeIf([this](const auto& entry) { return entry.value().lastUse != m_call; });
}
