// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ScreenshotPermissionStore.h"

#include <QDBusConnection>

// The portals' permission store (org.freedesktop.impl.portal.PermissionStore)
// over D-Bus: table "screenshot", id "screenshot", app "". The calls wait for
// their answer; the store is a local service that answers at once.
class PortalScreenshotPermissionStore final : public ScreenshotPermissionStore {
public:
    explicit PortalScreenshotPermissionStore(QDBusConnection bus) : m_bus(std::move(bus)) {}

    std::optional<ScreenshotConsent> consent() override;
    bool forgetRefusal() override;

private:
    QDBusConnection m_bus;
};
