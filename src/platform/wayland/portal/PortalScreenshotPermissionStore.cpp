// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/portal/PortalScreenshotPermissionStore.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMap>
#include <QStringList>

namespace {
// Reads and deletes the desktop's stored answer about screenshots with blocking D-Bus calls. Both
// methods build their message with storeCall() and use the same table, id and app, so
// forgetRefusal() removes the very entry that consent() reads. Neither keeps a result, so each
// consent() asks the store afresh.
const QString storeService = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
const QString storePath = QStringLiteral("/org/freedesktop/impl/portal/PermissionStore");
const QString screenshotTable = QStringLiteral("screenshot");
const QString screenshotId = QStringLiteral("screenshot");
// Every unsandboxed program, Tavik among them.
const QString unsandboxedApp = QString();
constexpr int callTimeoutMs = 2000;

QDBusMessage storeCall(const QString& method, const QVariantList& arguments) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(storeService, storePath, storeService, method);
    call.setArguments(arguments);
    return call;
}
} // namespace

std::optional<ScreenshotConsent> PortalScreenshotPermissionStore::consent() {
    const QDBusMessage reply =
        m_bus.call(storeCall(QStringLiteral("Lookup"), {screenshotTable, screenshotId}),
                   QDBus::Block, callTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // The store answers NotFound for a table nobody wrote yet.
        if (reply.errorName() == QLatin1String("org.freedesktop.portal.Error.NotFound"))
            return ScreenshotConsent::notAsked;
        // Any other error, a time-out included, leaves the state unknown, which callers can tell
        // from notAsked.
        return std::nullopt;
    }
    const QVariant first = reply.arguments().value(0);
    QMap<QString, QStringList> permissions;
    // A map in a received reply is normally still marshalled as a QDBusArgument and has to be
    // streamed out; any other variant is converted directly.
    if (first.canConvert<QDBusArgument>())
        first.value<QDBusArgument>() >> permissions;
    else
        permissions = first.value<QMap<QString, QStringList>>();
    // An app without an entry gives an empty list, which passes both checks and ends as notAsked.
    const QStringList answer = permissions.value(unsandboxedApp);
    if (answer.contains(QLatin1String("yes")))
        return ScreenshotConsent::allowed;
    if (answer.contains(QLatin1String("no")))
        return ScreenshotConsent::refused;
    return ScreenshotConsent::notAsked;
}

// Deletes whatever answer is stored, a yes as well as a no. An error reply or a time-out gives
// false.
bool PortalScreenshotPermissionStore::forgetRefusal() {
    const QDBusMessage reply =
        m_bus.call(storeCall(QStringLiteral("DeletePermission"),
                             {screenshotTable, screenshotId, unsandboxedApp}),
                   QDBus::Block, callTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}
