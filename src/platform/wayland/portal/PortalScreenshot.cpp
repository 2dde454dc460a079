// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/portal/PortalScreenshot.h"

#include "platform/Clock.h"
#include "platform/wayland/portal/PortalNames.h"
#include "platform/wayland/portal/PortalRequest.h"
#include "platform/wayland/portal/PortalResponse.h"

#include <QCoro/QCoroSignal>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>

#include <memory>

namespace {

// Unique among this connection's live requests; the random part keeps a
// second copy of the back-end on the same connection from meeting the same
// names.
QString nextHandleToken() {
    static quint32 counter = 0;
    return QStringLiteral("tavik%1_%2").arg(QRandomGenerator::global()->generate()).arg(++counter);
}

ScreenCaptureResult failed(ScreenCaptureError error) {
    return ScreenCaptureResult::failure(std::move(error));
}

// Asked only after a response 2. A store that cannot be reached (or has no
// entry) refuses nothing; the lookup is local and bounded by D-Bus' own
// time-out.
QCoro::Task<bool> screenshotsDenied(QDBusConnection bus) {
    QDBusMessage lookup =
        QDBusMessage::createMethodCall(portal::permissionStoreService, portal::permissionStorePath,
                                       portal::permissionStoreService, QStringLiteral("Lookup"));
    lookup << QStringLiteral("screenshot") << QStringLiteral("screenshot");
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(lookup, 2000));
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return false;
    co_return screenshotsDeniedIn(qdbus_cast<QMap<QString, QStringList>>(reply.arguments()[0]));
}

} // namespace

PortalScreenshot::PortalScreenshot(QDBusConnection bus, Clock& clock,
                                   std::chrono::milliseconds timeLimit)
    : m_bus(std::move(bus)), m_clock(clock), m_timeLimit(timeLimit) {}

QCoro::Task<ScreenCaptureResult> PortalScreenshot::take() {
    if (!m_bus.isConnected())
        co_return failed({ScreenCaptureError::Kind::other,
                          QStringLiteral("There is no D-Bus session bus to reach the screenshot "
                                         "portal: %1")
                              .arg(m_bus.lastError().message())});
    const std::chrono::milliseconds limit = m_timeLimit;
    QDBusConnection bus = m_bus;
    const QString token = nextHandleToken();
    auto request = std::make_unique<PortalRequest>(m_bus);
    PortalRequest* pending = request.get();
    // Listened to before the call: the portal may send the Response before
    // the call's reply, which would otherwise be lost.
    if (!pending->listen(portalRequestPath(m_bus.baseService(), token)))
        co_return failed(portalCallError(m_bus.lastError().name(), m_bus.lastError().message()));

    QDBusMessage call = QDBusMessage::createMethodCall(
        portal::service, portal::path, portal::screenshotInterface, QStringLiteral("Screenshot"));
    call << QString() // no parent window to place a dialog over
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("interactive"), false}};
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), pending);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, pending,
                     [pending](QDBusPendingCallWatcher* reply) {
                         const QDBusPendingReply<QDBusObjectPath> handle = *reply;
                         if (handle.isError())
                             pending->fail(
                                 portalCallError(handle.error().name(), handle.error().message()));
                         else
                             // Portals older than the handle token choose
                             // their own path.
                             pending->listen(handle.value().path());
                     });
    m_clock.callLater(limit, pending, [pending, limit] { pending->abandon(portalTimeOut(limit)); });
    if (!pending->isFinished())
        co_await qCoro(pending, &PortalRequest::finished);

    if (pending->error())
        co_return failed(*pending->error());
    const uint response = pending->answer()->response;
    // Two steps, not `&&`: GCC 12 miscompiled a co_await inside a
    // conditional expression here (heap corruption), and a short-circuit
    // operand is the same kind of branch.
    if (response == 2) {
        const bool denied = co_await screenshotsDenied(bus);
        if (denied)
            co_return failed(screenshotRefused());
    }
    const auto file = screenshotFileOf(response, pending->answer()->results);
    if (const auto* error = std::get_if<ScreenCaptureError>(&file))
        co_return failed(*error);
    co_return takeScreenshotFile(std::get<QString>(file));
}
