// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11Platform.h"

#include "platform/x11/X11DevicePixelGeometry.h"
#include "platform/x11/X11HotKeys.h"
#include "platform/x11/X11ScreenCapture.h"
#include "platform/x11/X11ScrollInjector.h"
#include "platform/x11/X11WindowList.h"

// Tests whether the X11 back-ends can run and builds the set of them; the test belongs first, as
// building already talks to the X server.
bool x11PlatformAvailable() {
    return X11ScreenCapture::isAvailable() && X11HotKeys::isAvailable();
}

PlatformServices x11Platform() {
    // The capture back-end connects to the X server in its constructor, falling back to Qt's own
    // connection if refused.
    PlatformServices services{PlatformKind::x11, std::make_unique<X11ScreenCapture>(),
                              std::make_unique<X11HotKeys>(),
                              std::make_unique<X11ScrollInjector>()};
    services.devicePixelGeometry = std::make_unique<X11DevicePixelGeometry>();
    services.windowList = std::make_unique<X11WindowList>();
    return services;
}
