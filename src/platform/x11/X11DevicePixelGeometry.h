// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DevicePixelGeometry.h"

// Configures the window's X11 window directly: X takes positions and sizes in
// pixels, so any rectangle is exact.
class X11DevicePixelGeometry final : public DevicePixelGeometry {
public:
    void setGeometry(QWindow& window, QRect devicePixels) override;
};
