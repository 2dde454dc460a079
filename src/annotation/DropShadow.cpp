#include "annotation/DropShadow.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double shadowAlpha = 0.35;
constexpr double shadowBlurRadius = 2; // points; a Gaussian of sigma radius / 2
constexpr double shadowDrop = 1;       // points below the mark

// One box-blur pass of radius r along rows of `alpha` (w x h, stride w) into `out`.
void boxBlurRows(const uint8_t* alpha, uint8_t* out, int w, int h, int r) {
    const int window = 2 * r + 1;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = alpha + size_t(y) * w;
        uint8_t* dst = out + size_t(y) * w;
        int sum = 0;
        for (int x = -r; x <= r; ++x)
            sum += (x >= 0 && x < w) ? row[x] : 0;
        for (int x = 0; x < w; ++x) {
            dst[x] = uint8_t((sum + window / 2) / window);
            const int add = x + r + 1, drop = x - r;
            sum += (add < w ? row[add] : 0) - (drop >= 0 ? row[drop] : 0);
        }
    }
}

// The same along columns, walking rows so memory is read in order.
void boxBlurColumns(const uint8_t* alpha, uint8_t* out, int w, int h, int r) {
    const int window = 2 * r + 1;
    std::vector<int> sums(size_t(w), 0);
    for (int y = 0; y <= r && y < h; ++y)
        for (int x = 0; x < w; ++x)
            sums[x] += alpha[size_t(y) * w + x];
    for (int y = 0; y < h; ++y) {
        uint8_t* dst = out + size_t(y) * w;
        for (int x = 0; x < w; ++x)
            dst[x] = uint8_t((sums[x] + window / 2) / window);
        const int add = y + r + 1, drop = y - r;
        if (add < h)
            for (int x = 0; x < w; ++x)
                sums[x] += alpha[size_t(add) * w + x];
        if (drop >= 0)
            for (int x = 0; x < w; ++x)
                sums[x] -= alpha[size_t(drop) * w + x];
    }
}

} // namespace

void drawDropShadow(QPainter& painter, const QRectF& logicalBounds,
                    const std::function<void(QPainter&)>& shape) {
    const QTransform toDevice = painter.deviceTransform();
    const double scale = std::sqrt(std::abs(toDevice.determinant()));
    // Two box passes of radius r approximate the Gaussian: variance 2 * ((2r+1)^2 - 1) / 12.
    const double sigma = shadowBlurRadius / 2 * scale;
    const int r = std::max(1, int(std::lround((std::sqrt(6 * sigma * sigma + 1) - 1) / 2)));
    const QPointF drop = toDevice.map(QPointF(0, shadowDrop)) - toDevice.map(QPointF(0, 0));

    QPaintDevice* device = painter.device();
    const double dpr = device->devicePixelRatioF();
    QRectF visible(0, 0, device->width() * dpr, device->height() * dpr);
    if (painter.hasClipping())
        visible &= toDevice.mapRect(painter.clipBoundingRect());
    // The shadow that lands in `visible` comes from the mark one drop above it.
    const QRectF needed = visible.translated(-drop).adjusted(-2 * r, -2 * r, 2 * r, 2 * r);
    const QRect box = (toDevice.mapRect(logicalBounds).adjusted(-2 * r, -2 * r, 2 * r, 2 * r) & needed)
                          .toAlignedRect();
    if (box.isEmpty())
        return;

    QImage mask(box.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHints(painter.renderHints());
        maskPainter.setTransform(toDevice * QTransform::fromTranslate(-box.x(), -box.y()));
        shape(maskPainter);
    }

    const int w = box.width(), h = box.height();
    std::vector<uint8_t> alpha(size_t(w) * h), scratch(alpha.size());
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * w + x] = uint8_t(qAlpha(line[x]));
    }
    for (int pass = 0; pass < 2; ++pass) {
        boxBlurRows(alpha.data(), scratch.data(), w, h, r);
        boxBlurColumns(scratch.data(), alpha.data(), w, h, r);
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(0, 0, 0, alpha[size_t(y) * w + x]); // premultiplied black
    }

    painter.save();
    painter.resetTransform();
    painter.setOpacity(painter.opacity() * shadowAlpha);
    mask.setDevicePixelRatio(dpr);
    painter.drawImage(QPointF(box.x() + drop.x(), box.y() + drop.y()) / dpr, mask);
    painter.restore();
}
