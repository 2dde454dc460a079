#include "editor/StripColors.h"

#include <algorithm>

namespace {
constexpr double endWidth = 12;
constexpr double lastHue = 0.92;
} // namespace

QColor colorAtX(double x, double stripWidth) {
    if (x <= endWidth)
        return QColor(Qt::white);
    if (x >= stripWidth - endWidth)
        return QColor(Qt::black);
    const double span = stripWidth - 2 * endWidth;
    const double t = span >= 1 ? (x - endWidth) / span : x - endWidth;
    const double hue = t <= 0 ? 0 : std::min(t, 1.0) * lastHue;
    return QColor::fromHsvF(float(hue), 0.9f, 0.95f, 1.0f);
}
