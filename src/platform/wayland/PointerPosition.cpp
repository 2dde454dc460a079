// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/PointerPosition.h"

#include <QGuiApplication>
#include <QScreen>

// Maps a desktop pixel to the compositor's logical layout for a virtual pointer. screenPlaces()
// takes each screen's logical rectangle and its size in pixels, rounded after scaling; the two
// other functions look for the first screen whose pixels hold the point.
QList<ScreenPlace> screenPlaces() {
    QList<ScreenPlace> places;
    for (const QScreen* screen : QGuiApplication::screens())
        places.append({screen->geometry(),
                       (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize()});
    return places;
}

std::optional<AbsolutePointerPosition> absolutePointerPosition(const QList<ScreenPlace>& screens,
                                                               QPoint pixel) {
    QRect layout;
    for (const ScreenPlace& screen : screens)
        layout = layout.united(screen.geometry);
    for (const ScreenPlace& screen : screens) {
        const QRect pixels(screen.geometry.topLeft(), screen.pixelSize);
        // An empty screen is passed over, so the divisions below never meet a zero size.
        if (!pixels.contains(pixel) || screen.pixelSize.isEmpty())
            continue;
        const QPoint offset = pixel - pixels.topLeft();
        // With screens of 1920x1080 points at (0, 0) and (1920, 0), the second at scale 2, pixel
        // (2920, 500) lies 1000, 500 into the second, which is 500, 250 in points: logical (2420,
        // 250) in a layout of 3840x1080.
        const QPoint logical =
            screen.geometry.topLeft() +
            QPoint(int(qint64(offset.x()) * screen.geometry.width() / screen.pixelSize.width()),
                   int(qint64(offset.y()) * screen.geometry.height() / screen.pixelSize.height()));
        // The layout may start at negative coordinates; taking off its corner keeps the unsigned
        // values from wrapping.
        const QPoint inLayout = logical - layout.topLeft();
        return AbsolutePointerPosition{quint32(inLayout.x()), quint32(inLayout.y()),
                                       quint32(layout.width()), quint32(layout.height())};
    }
    return std::nullopt;
}

std::optional<QPoint> waitingPixel(const QList<ScreenPlace>& screens, QPoint pixel) {
    for (const ScreenPlace& screen : screens) {
        const QRect pixels(screen.geometry.topLeft(), screen.pixelSize);
        if (pixels.contains(pixel))
            return pixels.bottomRight();
    }
    return std::nullopt;
}
