// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/wayland/portal/PortalRequest.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

// One portal Request whose Response the calling thread waits for, blocked:
// for callers that must answer at once (a hot key registration returns its
// status). The Response is taken on a thread of its own, so the caller's
// event loop never runs inside the wait and nothing else happens meanwhile.
class BlockingPortalRequest final {
public:
    explicit BlockingPortalRequest(QDBusConnection bus);
    ~BlockingPortalRequest();
    BlockingPortalRequest(const BlockingPortalRequest&) = delete;
    BlockingPortalRequest& operator=(const BlockingPortalRequest&) = delete;

    // Takes the Response of the Request object at `path`, from the portal's
    // own connection only. Listen before the call: the Response may come
    // before the call's reply.
    bool listen(const QString& path);
    // The first Response, or none when none came within `limit`; the
    // Request is then closed at the portal.
    std::optional<PortalRequest::Answer> wait(std::chrono::milliseconds limit);

private:
    class Catcher;

    QDBusConnection m_bus;
    QThread m_thread;
    Catcher* m_catcher = nullptr;
    QStringList m_paths;
};
