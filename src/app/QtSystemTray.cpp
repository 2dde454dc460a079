// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QtSystemTray.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QGuiApplication>

using namespace std::chrono_literals;

namespace {

// The status-notifier watcher of KDE Plasma, and of GNOME's extensions that
// show such icons: Qt's D-Bus tray icon registers there.
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// Asking costs at most one round trip to the X server or the session bus.
constexpr auto pollInterval = 2s;

} // namespace

QtSystemTray::QtSystemTray(QObject* parent)
    : SystemTray(parent), m_available(QSystemTrayIcon::isSystemTrayAvailable()) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        auto* watcher = new QDBusServiceWatcher(watcherService, bus,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &QtSystemTray::askAgain);
        for (const char* host : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            bus.connect(watcherService, watcherPath, watcherService, QLatin1String(host), this,
                        SLOT(askAgain()));
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        m_poll.setInterval(pollInterval);
        connect(&m_poll, &QTimer::timeout, this, &QtSystemTray::askAgain);
        m_poll.start();
    }
}

std::optional<QRect> QtSystemTray::iconGeometry() const {
    if (!m_available || !m_icon)
        return std::nullopt;
    const QRect geometry = m_icon->geometry();
    if (geometry.isEmpty())
        return std::nullopt;
    return geometry;
}

void QtSystemTray::askAgain() {
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    if (available == m_available)
        return;
    m_available = available;
    Q_EMIT availabilityChanged(available);
}
