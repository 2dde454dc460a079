// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11DevicePixelGeometry.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

// Sends the rectangle straight to the X server, past Qt's scaling, and does nothing off X11 or for
// an empty rectangle.
void X11DevicePixelGeometry::setGeometry(QWindow& window, QRect devicePixels) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || devicePixels.isEmpty())
        return;
    xcb_connection_t* connection = x11->connection();
    // A negative x or y survives the cast, since the server reads the low bits as signed.
    const quint32 values[] = {quint32(devicePixels.x()), quint32(devicePixels.y()),
                              quint32(devicePixels.width()), quint32(devicePixels.height())};
    xcb_configure_window(connection, xcb_window_t(window.winId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    // xcb only queues the request until then.
    xcb_flush(connection);
}
