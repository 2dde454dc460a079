// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QRect>

#include <optional>

// The desktop's tray as Tavik sees it: whether a tray host is there to show
// its icon and menu, and where the icon sits once the host says so. Stock
// GNOME has no tray at all; without one, the settings window is the way in.
class SystemTray : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isAvailable() const = 0;
    // The icon's place on the screen, in global coordinates. Nothing before
    // the host has embedded the icon, and always with the status-notifier
    // trays of KDE Plasma and GNOME's extensions, which keep it to themselves.
    virtual std::optional<QRect> iconGeometry() const = 0;

Q_SIGNALS:
    // A tray host started, or the last one ended.
    void availabilityChanged(bool available);
};
