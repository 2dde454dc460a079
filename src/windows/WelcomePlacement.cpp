#include "windows/WelcomePlacement.h"

namespace {
constexpr int kSideInset = 24;
constexpr int kEdgeInset = 10;
} // namespace

TrayCorner trayCorner(const QRect& screen, const std::optional<QRect>& trayIcon) {
    if (!trayIcon || trayIcon->isEmpty())
        return TrayCorner::topRight;
    // Compared at twice the size, so a centre on the middle line (an odd
    // screen size) does not depend on rounding.
    const QPoint icon = trayIcon->topLeft() * 2 + QPoint(trayIcon->width(), trayIcon->height());
    const QPoint middle = screen.topLeft() * 2 + QPoint(screen.width(), screen.height());
    const bool left = icon.x() < middle.x();
    const bool top = icon.y() <= middle.y();
    if (top)
        return left ? TrayCorner::topLeft : TrayCorner::topRight;
    return left ? TrayCorner::bottomLeft : TrayCorner::bottomRight;
}

QPoint welcomeWindowOrigin(const QRect& available, const QSize& size, TrayCorner corner) {
    // QRect::right() and bottom() are the last pixels inside; x() + width()
    // is the edge itself.
    const int x = isLeft(corner) ? available.x() + kSideInset
                                 : available.x() + available.width() - size.width() - kSideInset;
    const int y = isTop(corner) ? available.y() + kEdgeInset
                                : available.y() + available.height() - size.height() - kEdgeInset;
    return {x, y};
}

QString welcomeLookForThePin(TrayCorner corner) {
    return isTop(corner) ? QStringLiteral("Look for the pin in the tray at the top of your screen. "
                                          "There's no main window: Tavik is always one shortcut "
                                          "away.")
                         : QStringLiteral("Look for the pin in the tray at the bottom of your "
                                          "screen. There's no main window: Tavik is always one "
                                          "shortcut away.");
}
