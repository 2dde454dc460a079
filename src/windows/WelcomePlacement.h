// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// What the welcome window can say about the tray: the corner of the screen
// where Tavik's icon sits (the window goes there, with an arrow towards it),
// a tray that keeps the icon's place to itself, or no tray at all.
enum class TrayPlace { topLeft, topRight, bottomLeft, bottomRight, unknown, none };

// Where the tray icon is on `screen`. The tray host tells Qt where the icon
// sits only once it has embedded it (QSystemTrayIcon::geometry() is empty
// before, and always with a status-notifier tray): the place is unknown then.
TrayPlace trayPlace(bool trayAvailable, const QRect& screen, const std::optional<QRect>& trayIcon);

// The top-left point of a window of `size` on `available` (the screen less
// its panels): in a corner, 24 points in from the side and 10 from the top or
// bottom edge; centred when there is no corner to point at.
QPoint welcomeWindowOrigin(const QRect& available, const QSize& size, TrayPlace place);

// The welcome window's title and the line under it: where Tavik lives.
QString welcomeTitle(TrayPlace place);
QString welcomeWhereLine(TrayPlace place);

inline bool isCorner(TrayPlace place) {
    return place != TrayPlace::unknown && place != TrayPlace::none;
}
inline bool isTop(TrayPlace place) {
    return place == TrayPlace::topLeft || place == TrayPlace::topRight;
}
inline bool isLeft(TrayPlace place) {
    return place == TrayPlace::topLeft || place == TrayPlace::bottomLeft;
}
