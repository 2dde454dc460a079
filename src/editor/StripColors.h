// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QString>

// The colour strip's scale: white in its leftmost 12 points, black in its rightmost
// 12, and between them the hues from red up to magenta (0.92, stopping short of
// coming back round to red) at saturation 0.9 and brightness 0.95.
QColor colorAtX(double x, double stripWidth);

// What a screen reader says for a colour of the strip: "White", "Black",
// "Gray", or the name of its hue ("Red", "Orange", ... "Magenta").
QString colorName(const QColor& color);
