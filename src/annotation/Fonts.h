// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

// The one sans-serif family every label of the program is set in. Sizes are in
// points of the editor (device-independent pixels), so fonts are sized in pixels:
// a point-sized QFont would come out at different sizes on a 96-dpi screen and on
// a QImage (72 dpi), and the measured box of a label would not match its drawing.
QFont uiFont(double size, QFont::Weight weight);
