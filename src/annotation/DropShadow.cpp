// SPDX-License-Identifier: GPL-3.0-or-later
#include "annotation/DropShadow.h"

#include <algorithm>
#include <cmath>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <vector>

namespace {

constexpr double shadowAlpha = 0.35;
constexpr double shadowBlurRadius = 2; // points; a Gaussian of sigma radius / 2
constexpr double shadowDrop = 1;       // points below the mark
constexpr int tile = 32;               // device pixels; wider than any blur spread

// The mask of a long arrow or a large rectangle is mostly empty. It is cut into
// tiles, and only tiles with ink or next to ink are blurred and composited, so
// the cost follows the ink, not the mark's box. Since the blur spreads less than
// a tile, everything outside those tiles stays exactly zero.
class ActiveTiles {
public:
    explicit ActiveTiles(const QImage& mask)
        : m_cols((mask.width() + tile - 1) / tile), m_rows((mask.height() + tile - 1) / tile),
          m_active(size_t(m_cols) * m_rows, false) {
        std::vector<bool> inked(m_active.size(), false);
        for (int y = 0; y < mask.height(); ++y) {
            const uchar* line = mask.constScanLine(y);
            for (int tx = 0; tx < m_cols; ++tx) {
                if (inked[size_t(y / tile) * m_cols + tx])
                    continue;
                const int x0 = tx * tile, x1 = std::min(mask.width(), x0 + tile);
                for (int x = x0; x < x1; ++x)
                    if (line[x]) {
                        inked[size_t(y / tile) * m_cols + tx] = true;
                        break;
                    }
            }
        }
        for (int ty = 0; ty < m_rows; ++ty)
            for (int tx = 0; tx < m_cols; ++tx)
                if (inked[size_t(ty) * m_cols + tx])
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (ty + dy >= 0 && ty + dy < m_rows && tx + dx >= 0 &&
                                tx + dx < m_cols)
                                m_active[size_t(ty + dy) * m_cols + tx + dx] = true;
    }

    // Calls fn(x0, x1) in pixels for each run of active tiles in tile row ty.
    template <typename Fn> void forEachRun(int ty, int width, Fn&& fn) const {
        for (int tx = 0; tx < m_cols;) {
            if (!m_active[size_t(ty) * m_cols + tx]) {
                ++tx;
                continue;
            }
            const int start = tx;
            while (tx < m_cols && m_active[size_t(ty) * m_cols + tx])
                ++tx;
            fn(start * tile, std::min(width, tx * tile));
        }
    }
    int rows() const { return m_rows; }

private:
    int m_cols, m_rows;
    std::vector<bool> m_active;
};

// Box blur of radius r along rows, `from` -> `to`, inside the active runs.
void blurRows(const QImage& from, QImage& to, const ActiveTiles& tiles, int r) {
    const int window = 2 * r + 1, w = from.width();
    for (int y = 0; y < from.height(); ++y) {
        const uchar* src = from.constScanLine(y);
        uchar* dst = to.scanLine(y);
        tiles.forEachRun(y / tile, w, [&](int x0, int x1) {
            int sum = 0;
            for (int x = x0 - r; x <= x0 + r; ++x)
                sum += (x >= 0 && x < w) ? src[x] : 0;
            for (int x = x0; x < x1; ++x) {
                dst[x] = uchar((sum + window / 2) / window);
                const int add = x + r + 1, drop = x - r;
                sum += (add < w ? src[add] : 0) - (drop >= 0 ? src[drop] : 0);
            }
        });
    }
}

// The same along columns, summing the 2r + 1 rows around each output row.
void blurColumns(const QImage& from, QImage& to, const ActiveTiles& tiles, int r) {
    const int window = 2 * r + 1, h = from.height();
    const qsizetype stride = from.bytesPerLine();
    const uchar* bits = from.constBits();
    std::vector<int> sums;
    for (int y = 0; y < h; ++y) {
        uchar* dst = to.scanLine(y);
        const int k0 = std::max(0, y - r), k1 = std::min(h - 1, y + r);
        tiles.forEachRun(y / tile, from.width(), [&](int x0, int x1) {
            sums.assign(size_t(x1 - x0), 0);
            for (int k = k0; k <= k1; ++k) {
                const uchar* row = bits + k * stride;
                for (int x = x0; x < x1; ++x)
                    sums[x - x0] += row[x];
            }
            for (int x = x0; x < x1; ++x)
                dst[x] = uchar((sums[x - x0] + window / 2) / window);
        });
    }
}

} // namespace

void drawDropShadow(QPainter& painter, const QRectF& logicalBounds,
                    const std::function<void(QPainter&)>& shape) {
    const QTransform toDevice = painter.deviceTransform();
    const double scale = std::sqrt(std::abs(toDevice.determinant()));
    // Two box passes of radius r approximate the Gaussian: variance 2 * ((2r+1)^2 - 1) / 12.
    const double sigma = shadowBlurRadius / 2 * scale;
    const int r =
        std::clamp(int(std::lround((std::sqrt(6 * sigma * sigma + 1) - 1) / 2)), 1, tile / 4);
    const QPointF drop = toDevice.map(QPointF(0, shadowDrop)) - toDevice.map(QPointF(0, 0));

    QPaintDevice* device = painter.device();
    const double dpr = device->devicePixelRatioF();
    QRectF visible(0, 0, device->width() * dpr, device->height() * dpr);
    if (painter.hasClipping())
        visible &= toDevice.mapRect(painter.clipBoundingRect());
    // The shadow that lands in `visible` comes from the mark one drop above it.
    const QRectF needed = visible.translated(-drop).adjusted(-2 * r, -2 * r, 2 * r, 2 * r);
    const QRect box =
        (toDevice.mapRect(logicalBounds).adjusted(-2 * r, -2 * r, 2 * r, 2 * r) & needed)
            .toAlignedRect();
    if (box.isEmpty())
        return;

    // Alpha8 paints and composites as black with that alpha: no conversions.
    QImage mask(box.size(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHints(painter.renderHints());
        maskPainter.setTransform(toDevice * QTransform::fromTranslate(-box.x(), -box.y()));
        shape(maskPainter);
    }
    const ActiveTiles tiles(mask);
    QImage scratch(box.size(), QImage::Format_Alpha8);
    scratch.fill(0);
    for (int pass = 0; pass < 2; ++pass) {
        blurRows(mask, scratch, tiles, r);
        blurColumns(scratch, mask, tiles, r);
    }

    painter.save();
    painter.resetTransform();
    painter.setOpacity(painter.opacity() * shadowAlpha);
    const QPointF origin = QPointF(box.topLeft()) + drop;
    for (int ty = 0; ty < tiles.rows(); ++ty) {
        const int y0 = ty * tile, y1 = std::min(box.height(), y0 + tile);
        tiles.forEachRun(ty, box.width(), [&](int x0, int x1) {
            const QRectF source(x0, y0, x1 - x0, y1 - y0);
            // After resetTransform() the painter counts device pixels / dpr.
            painter.drawImage(QRectF((origin + source.topLeft()) / dpr, source.size() / dpr), mask,
                              source);
        });
    }
    painter.restore();
}
