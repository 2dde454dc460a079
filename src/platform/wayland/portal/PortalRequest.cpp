// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/portal/PortalRequest.h"

#include "platform/wayland/portal/PortalNames.h"

#include <QDBusMessage>

// Settles one portal request once: a Response, fail() or abandon(), whichever comes first, fills
// either m_answer or m_error, drops the signal connections and emits finished(). From then on
// isFinished() is true, and later calls and signals return without effect.
PortalRequest::PortalRequest(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {}

PortalRequest::~PortalRequest() {
    stopListening();
}

bool PortalRequest::listen(const QString& path) {
    // True here means there is nothing left to connect: the path is connected already, or the
    // request is finished and needs no Response.
    if (isFinished() || m_paths.contains(path))
        return true;
    const bool ok =
        m_bus.connect(portal::service, path, portal::requestInterface, QStringLiteral("Response"),
                      this, SLOT(onResponse(uint, QVariantMap)));
    if (ok)
        m_paths << path;
    return ok;
}

void PortalRequest::fail(ScreenCaptureError error) {
    if (isFinished())
        return;
    m_error = std::move(error);
    stopListening();
    Q_EMIT finished();
}

void PortalRequest::abandon(ScreenCaptureError error) {
    if (isFinished())
        return;
    // Close has to go out before fail(), which empties m_paths through stopListening().
    for (const QString& path : std::as_const(m_paths))
        m_bus.send(QDBusMessage::createMethodCall(portal::service, path, portal::requestInterface,
                                                  QStringLiteral("Close")));
    fail(std::move(error));
}

void PortalRequest::onResponse(uint response, const QVariantMap& results) {
    if (isFinished())
        return;
    m_answer = Answer{response, results};
    stopListening();
    Q_EMIT finished();
}

void PortalRequest::stopListening() {
    for (const QString& path : std::as_const(m_paths))
        m_bus.disconnect(portal::service, path, portal::requestInterface,
                         QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    m_paths.clear();
}
