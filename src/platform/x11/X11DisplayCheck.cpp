// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11DisplayCheck.h"

#include <xcb/xcb.h>

// Makes a real connection attempt and closes it at once.
bool canOpenXDisplay(const QString& display) {
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const bool open = xcb_connection_has_error(connection) == 0;
    // xcb_connect returns an object even on failure, so this always runs.
    xcb_disconnect(connection);
    return open;
}
