#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// The corner of the screen where the tray icon is, and with it the welcome
// window and the direction of its arrow.
enum class TrayCorner { topLeft, topRight, bottomLeft, bottomRight };

// The corner of `screen` nearest the tray icon. The tray host tells Qt where
// the icon sits only once it has embedded it (QSystemTrayIcon::geometry() is
// empty before, and without a host); the top-right corner stands in then,
// where most panels keep their tray.
TrayCorner trayCorner(const QRect& screen, const std::optional<QRect>& trayIcon);

// The top-left point of a window of `size` in that corner of `available` (the
// screen less its panels): 24 points in from the side, 10 from the top or
// bottom edge.
QPoint welcomeWindowOrigin(const QRect& available, const QSize& size, TrayCorner corner);

// The welcome window's line under its title: where to look for the pin.
QString welcomeLookForThePin(TrayCorner corner);

inline bool isTop(TrayCorner corner) {
    return corner == TrayCorner::topLeft || corner == TrayCorner::topRight;
}
inline bool isLeft(TrayCorner corner) {
    return corner == TrayCorner::topLeft || corner == TrayCorner::bottomLeft;
}
