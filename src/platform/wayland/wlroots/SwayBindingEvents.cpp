// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/wlroots/SwayBindingEvents.h"

#include "platform/wayland/wlroots/SwayIpc.h"
#include "platform/wayland/wlroots/SwayIpcClient.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>

// Subscribes to sway's binding events with a blocking handshake, then emits the commands as the
// event loop delivers data. start() and readEvents() share m_buffer, which holds received bytes
// until takeMessage() can cut a whole message from them, so a message may arrive in pieces. A
// failed handshake, or a stream that is malformed or too long, closes the connection, after which
// start() can connect anew.
SwayBindingEvents::SwayBindingEvents(QString socketPath, std::chrono::milliseconds timeLimit,
                                     QObject* parent)
    : QObject(parent), m_socketPath(std::move(socketPath)), m_timeLimit(timeLimit) {
    connect(&m_socket, &QLocalSocket::readyRead, this, &SwayBindingEvents::readEvents);
}

bool SwayBindingEvents::start() {
    if (isRunning())
        return true;
    // One deadline covers the connection and every wait for the answer, so the waits share the
    // limit instead of each getting all of it.
    const QDeadlineTimer deadline(m_timeLimit);
    // Bytes left from a connection that broke off would otherwise be decoded ahead of the new
    // answer.
    m_buffer.clear();
    // The answer is waited for here; only events come through readyRead.
    const QSignalBlocker quiet(m_socket);
    m_socket.connectToServer(m_socketPath);
    if (!m_socket.waitForConnected(int(deadline.remainingTime()))) {
        qWarning("Tavik: sway's socket %s does not answer: %s", qPrintable(m_socketPath),
                 qPrintable(m_socket.errorString()));
        m_socket.abort();
        return false;
    }
    m_socket.write(sway_ipc::encode(sway_ipc::subscribe, QByteArrayLiteral(R"(["binding"])")));
    m_socket.flush();
    while (true) {
        const sway_ipc::Decoded decoded = sway_ipc::takeMessage(m_buffer);
        if (decoded.message && decoded.message->type == sway_ipc::subscribe) {
            // A payload that is not JSON, or has no boolean "success", also reads as false and
            // counts as a refusal.
            const bool subscribed = QJsonDocument::fromJson(decoded.message->payload)
                                        .object()
                                        .value(QLatin1String("success"))
                                        .toBool();
            if (!subscribed)
                break;
            // Events that came with the answer are told once this returns.
            QMetaObject::invokeMethod(this, &SwayBindingEvents::readEvents, Qt::QueuedConnection);
            // Those bytes have already left the socket, so no readyRead would announce them.
            return true;
        }
        if (decoded.malformed || m_buffer.size() > SwayIpcClient::maxReplyBytes ||
            !m_socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        m_buffer += m_socket.readAll();
    }
    qWarning("Tavik: sway did not subscribe %s to its binding events", qPrintable(m_socketPath));
    stop();
    return false;
}

void SwayBindingEvents::stop() {
    m_socket.abort();
    m_buffer.clear();
}

void SwayBindingEvents::readEvents() {
    m_buffer += m_socket.readAll();
    // One readyRead can bring several events or only part of one: whole messages are taken until
    // none is left, and the rest stays in m_buffer for the next call.
    while (true) {
        const sway_ipc::Decoded decoded = sway_ipc::takeMessage(m_buffer);
        if (decoded.malformed || m_buffer.size() > SwayIpcClient::maxReplyBytes) {
            qWarning("Tavik: sway's binding events stopped making sense");
            stop();
            return;
        }
        if (!decoded.message)
            return;
        if (decoded.message->type != sway_ipc::bindingEvent)
            continue;
        if (const std::optional<QString> command =
                sway_ipc::ranBindingCommand(decoded.message->payload))
            Q_EMIT ran(*command);
    }
}
