// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the desktop portals live on the session bus.
namespace portal {
inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
inline const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
// Where the portals keep what the user allowed or refused.
inline const QString permissionStoreService =
    QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
inline const QString permissionStorePath =
    QStringLiteral("/org/freedesktop/impl/portal/PermissionStore");
} // namespace portal
