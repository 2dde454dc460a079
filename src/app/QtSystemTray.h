// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SystemTray.h"

#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

// The tray as Qt finds it. Qt follows a tray host that comes or goes (it
// embeds the icon again) but tells the program nothing, so the question is
// asked again whenever the desktop's status-notifier watcher says a host came
// or went, and every few seconds on X11, where an XEmbed tray announces itself
// to Qt alone.
class QtSystemTray final : public SystemTray {
    Q_OBJECT
public:
    explicit QtSystemTray(QObject* parent = nullptr);

    bool isAvailable() const override { return m_available; }
    std::optional<QRect> iconGeometry() const override;

    // The icon whose place iconGeometry() tells.
    void setIcon(QSystemTrayIcon* icon) { m_icon = icon; }

private Q_SLOTS:
    void askAgain();

private:
    bool m_available = false;
    QPointer<QSystemTrayIcon> m_icon;
    QTimer m_poll;
};
