// SPDX-License-Identifier: GPL-3.0-or-later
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
    // On a strip 224 wide the span is 200, so x 112 gives t 0.5 and hue 0.46. The other branch
    // avoids dividing by a span under one point.
    const double t = span >= 1 ? (x - endWidth) / span : x - endWidth;
    const double hue = t <= 0 ? 0 : std::min(t, 1.0) * lastHue;
    return QColor::fromHsvF(float(hue), 0.9f, 0.95f, 1.0f);
}

QString colorName(const QColor& color) {
    const QColor hsv = color.toHsv();
    // Brightness comes first, so a very dark colour is black however saturated it is.
    if (hsv.valueF() < 0.2f)
        return QStringLiteral("Black");
    if (hsv.hsvSaturationF() < 0.15f)
        return hsv.valueF() > 0.85f ? QStringLiteral("White") : QStringLiteral("Gray");
    // Upper bounds of each name's hues, in degrees round the colour wheel.
    struct Band {
        int below;
        const char* name;
    };
    static constexpr Band bands[] = {{15, "Red"},     {40, "Orange"},  {70, "Yellow"},
                                     {165, "Green"},  {195, "Cyan"},   {255, "Blue"},
                                     {290, "Purple"}, {340, "Magenta"}};
    // Qt reports hue -1 for colours without one; the bands start from 0.
    const int hue = std::max(0, hsv.hsvHue());
    for (const Band& band : bands)
        if (hue < band.below)
            return QString::fromLatin1(band.name);
    // Hues from 340 up pass every band and close the wheel at red again.
    return QStringLiteral("Red");
}
