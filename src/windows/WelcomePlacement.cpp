// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/WelcomePlacement.h"

namespace {
constexpr int sideInset = 24;
constexpr int edgeInset = 10;

const QString alwaysAway =
    QStringLiteral("There's no main window: Tavik is always one shortcut away.");
} // namespace

TrayPlace trayPlace(bool trayAvailable, const QRect& screen, const std::optional<QRect>& trayIcon) {
    if (!trayAvailable)
        return TrayPlace::none;
    if (!trayIcon || trayIcon->isEmpty())
        return TrayPlace::unknown;
    // Compared at twice the size, so a centre on the middle line (an odd
    // screen size) does not depend on rounding.
    const QPoint icon = trayIcon->topLeft() * 2 + QPoint(trayIcon->width(), trayIcon->height());
    const QPoint middle = screen.topLeft() * 2 + QPoint(screen.width(), screen.height());
    const bool left = icon.x() < middle.x();
    const bool top = icon.y() <= middle.y();
    if (top)
        return left ? TrayPlace::topLeft : TrayPlace::topRight;
    return left ? TrayPlace::bottomLeft : TrayPlace::bottomRight;
}

QPoint welcomeWindowOrigin(const QRect& available, const QSize& size, TrayPlace place) {
    if (!isCorner(place))
        return available.topLeft() + QPoint((available.width() - size.width()) / 2,
                                            (available.height() - size.height()) / 2);
    // QRect::right() and bottom() are the last pixels inside; x() + width()
    // is the edge itself.
    const int x = isLeft(place) ? available.x() + sideInset
                                : available.x() + available.width() - size.width() - sideInset;
    const int y = isTop(place) ? available.y() + edgeInset
                               : available.y() + available.height() - size.height() - edgeInset;
    return {x, y};
}

QString welcomeTitle(TrayPlace place) {
    return place == TrayPlace::none ? QStringLiteral("Tavik runs in the background")
                                    : QStringLiteral("Tavik lives in your system tray");
}

QString welcomeWhereLine(TrayPlace place) {
    switch (place) {
    case TrayPlace::none:
        // The desktop's application menu starts Tavik again, and a second
        // start opens the settings.
        return alwaysAway +
               QStringLiteral(" Open Tavik from your applications to change its settings.");
    case TrayPlace::unknown:
        return QStringLiteral("Look for the pin in your system tray. ") + alwaysAway;
    case TrayPlace::topLeft:
    case TrayPlace::topRight:
        return QStringLiteral("Look for the pin in the tray at the top of your screen. ") +
               alwaysAway;
    case TrayPlace::bottomLeft:
    case TrayPlace::bottomRight:
        return QStringLiteral("Look for the pin in the tray at the bottom of your screen. ") +
               alwaysAway;
    }
    return {};
}
