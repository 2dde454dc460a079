// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QObject>

// The desktop notification service as freedesktop.org describes it, which KDE
// Plasma and GNOME Shell run. Calls never wait: a service that is slow or
// gone costs the message, never a frozen program.
class FreedesktopNotifications final : public QObject, public DesktopNotifications {
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QDBusConnection bus, QObject* parent = nullptr);

    void show(const QString& message, std::chrono::milliseconds duration) override;
    void close() override;

private:
    void closeNotification(uint id);

    QDBusConnection m_bus;
    // The service's id of the message shown last, which the next replaces;
    // 0 before the service has answered.
    uint m_shownId = 0;
    // Bumped by each show() and close(): the answer to an older show() comes
    // too late, and its message is taken down unless the service replaced it
    // in place.
    quint64 m_generation = 0;
};
