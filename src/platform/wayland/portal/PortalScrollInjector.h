// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ScrollInjector.h"

#include <QDBusConnection>

#include <chrono>
#include <optional>

class QVariant;

// Scrolls through a remote desktop session of the desktop portal. KDE Plasma
// starts one for a program outside a sandbox without asking (it only shows a
// notification); GNOME asks the user for every session, so this is meant for
// KDE alone. The portal moves the seat's pointer, so the user sees it jump to
// the area. Without a screen-cast stream the portal only moves the pointer by
// a distance: it is pushed into the layout's top-left corner first, where the
// compositor stops it, then moved to the point, and after the clicks on into
// the bottom-right corner, out of the way. Like every Wayland injector
// it cannot tell the user's wheel from its own.
class PortalScrollInjector final : public ScrollInjector {
    Q_OBJECT
public:
    explicit PortalScrollInjector(QDBusConnection bus, QObject* parent = nullptr);
    ~PortalScrollInjector() override;

    // Whether the portal offers a pointer to remote desktop sessions.
    bool isTrusted() override;
    bool reportsUserScrolling() const override { return false; }
    // Opens the session: three portal requests, waited for.
    bool begin() override;
    void scrollDown(QPoint point, int clicks) override;
    // Closes the session.
    void end() override;

private:
    std::optional<QVariantMap> request(const QString& method, const QList<QVariant>& arguments,
                                       const QString& token);
    void notify(const QString& method, const QList<QVariant>& arguments);

    QDBusConnection m_bus;
    std::optional<bool> m_trusted;
    QString m_session;
};
