// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/FreedesktopNotifications.h"

#include "platform/ApplicationId.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

// Shows one status message at a time through the notification service. show() sends its call
// without waiting, and the reply brings the id that the next show() replaces and close() takes
// down. m_generation ties each reply to its request, so a late one cannot pass for the current
// message.
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

// The service's interface has the same name as the service, hence `service` twice.
QDBusMessage notificationCall(const QString& method) {
    return QDBusMessage::createMethodCall(service, path, service, method);
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {}

void FreedesktopNotifications::show(const QString& message, std::chrono::milliseconds duration) {
    QDBusMessage call = notificationCall(QStringLiteral("Notify"));
    // A status line, not news to keep: transient keeps it out of the
    // desktop's history.
    const QVariantMap hints{{QStringLiteral("transient"), true},
                            {QStringLiteral("desktop-entry"), QString::fromLatin1(applicationId)}};
    // An m_shownId of 0 asks for a new message; another id replaces that message in place.
    call << QStringLiteral("Tavik") << m_shownId << QString::fromLatin1(applicationId) << message
         << QString() << QStringList() << hints << int(duration.count());
    const quint64 generation = ++m_generation;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (!reply.isValid())
            return;
        // Two quick show() calls may both send id 0: if the replies are 5 and then 6, 5 is closed
        // and 6 kept. Had both sent 6 and got it back, the older reply closes nothing, as the
        // newer message lives under that id.
        if (generation == m_generation)
            m_shownId = reply.value();
        else if (reply.value() != m_shownId)
            closeNotification(reply.value()); // taken down or replaced meanwhile
    });
}

void FreedesktopNotifications::close() {
    ++m_generation;
    if (m_shownId != 0)
        closeNotification(std::exchange(m_shownId, 0u));
}

void FreedesktopNotifications::closeNotification(uint id) {
    QDBusMessage call = notificationCall(QStringLiteral("CloseNotification"));
    call << id;
    m_bus.call(call, QDBus::NoBlock);
}
