// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

#include <optional>

// The height in pixels, from the top of the tallest letters to the bottom of
// the lowest, that a line of text is scaled to before the engine reads it.
// Screen text is small (a 10-point line is about 15 pixels at scale 1), while
// the engine was trained on scanned pages; bench/text_recognition.sh tried
// 24 to 64 pixels on rendered screens and kept the best.
inline constexpr int defaultTextLineHeight = 40;

// A capture made ready for the engine: grey, dark text on a light ground,
// scaled up so that its lines reach the height the engine reads best, with a
// margin of ground around it.
struct ScreenTextPicture {
    // Format_Grayscale8.
    QImage grey;
    double upscale = 1;
    // The capture had a dark ground (a dark theme, a terminal) and was turned
    // into dark on light.
    bool inverted = false;
};

// The grey level most of `grey`'s pixels have: the ground the text is drawn on.
int groundLevel(const QImage& grey);

// The typical height of a line of text in `grey` (dark on light, ground at
// `ground`): the median height of the bands of rows that hold ink, leaving out
// rules one or two pixels high and long vertical runs of ink (the borders of
// a table or a panel). None when there is no ink.
std::optional<int> typicalLineHeight(const QImage& grey, int ground);

// The smallest rectangle holding every pixel of ink in `grey` (dark on light,
// ground at `ground`); empty when there is none.
QRect inkBounds(const QImage& grey, int ground);

// `pixels` (the capture's own pixels, at the screen's scale) ready for the
// engine. The ground is decided for the whole picture: a dark one is
// inverted. Only the part that holds ink is kept (a screen is mostly empty,
// and the engine's time grows with the pixels it is given, more so once
// they are scaled up); a picture without ink gives a null one.
ScreenTextPicture prepareScreenText(const QImage& pixels, int lineHeight = defaultTextLineHeight);
