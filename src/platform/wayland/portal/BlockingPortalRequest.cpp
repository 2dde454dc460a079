// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/portal/BlockingPortalRequest.h"

#include "platform/wayland/portal/PortalNames.h"

#include <QDBusMessage>

// Carries one Response from the thread that receives it to the thread that waits for it. The
// catcher lives in m_thread, whose event loop runs its slot while the caller sleeps on the
// condition; the mutex guards the answer they share. Callers listen first, then make the portal
// call, then wait.
class BlockingPortalRequest::Catcher final : public QObject {
    Q_OBJECT
public:
    std::optional<PortalRequest::Answer> wait(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        // The condition is tested before sleeping, so a Response that came before the wait returns
        // at once, and waking without an answer does not end the wait.
        m_arrived.wait_for(lock, limit, [this] { return m_answer.has_value(); });
        return m_answer;
    }

public Q_SLOTS:
    void onResponse(uint response, const QVariantMap& results) {
        {
            const std::lock_guard lock(m_mutex);
            // The first answer stays, even when several paths are listened to.
            if (m_answer)
                return;
            m_answer = PortalRequest::Answer{response, results};
        }
        m_arrived.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::optional<PortalRequest::Answer> m_answer;
};

BlockingPortalRequest::BlockingPortalRequest(QDBusConnection bus)
    : m_bus(std::move(bus)), m_catcher(new Catcher) {
    m_thread.setObjectName(QStringLiteral("portal response"));
    // Must come before the connections in listen, so that the slot runs in this thread and not in
    // the blocked one.
    m_catcher->moveToThread(&m_thread);
    m_thread.start();
}

BlockingPortalRequest::~BlockingPortalRequest() {
    for (const QString& path : std::as_const(m_paths))
        m_bus.disconnect(portal::service, path, portal::requestInterface,
                         QStringLiteral("Response"), m_catcher,
                         SLOT(onResponse(uint, QVariantMap)));
    m_thread.quit();
    m_thread.wait();
    // Deleted only after the thread has ended, when its slot can no longer be running.
    delete m_catcher;
}

bool BlockingPortalRequest::listen(const QString& path) {
    // The portal's reply often names the path already listened to; a second connection would
    // deliver its Response twice.
    if (m_paths.contains(path))
        return true;
    const bool ok =
        m_bus.connect(portal::service, path, portal::requestInterface, QStringLiteral("Response"),
                      m_catcher, SLOT(onResponse(uint, QVariantMap)));
    if (ok)
        m_paths << path;
    return ok;
}

std::optional<PortalRequest::Answer> BlockingPortalRequest::wait(std::chrono::milliseconds limit) {
    std::optional<PortalRequest::Answer> answer = m_catcher->wait(limit);
    if (!answer) {
        for (const QString& path : std::as_const(m_paths))
            m_bus.send(QDBusMessage::createMethodCall(
                portal::service, path, portal::requestInterface, QStringLiteral("Close")));
    }
    return answer;
}

#include "BlockingPortalRequest.moc"
