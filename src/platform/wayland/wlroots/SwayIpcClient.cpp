// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/wlroots/SwayIpcClient.h"

#include "platform/wayland/wlroots/SwayIpc.h"

#include <QDeadlineTimer>

SwayIpcClient::SwayIpcClient(QString socketPath, std::chrono::milliseconds timeLimit)
    : m_socketPath(std::move(socketPath)), m_timeLimit(timeLimit) {}

std::optional<QByteArray> SwayIpcClient::request(quint32 type, const QByteArray& payload) {
    // One deadline covers connecting and all the reads: with a limit of 2000 ms, 300 ms spent
    // connecting leave 1700 for the answer.
    const QDeadlineTimer deadline(m_timeLimit);
    if (m_socket.state() != QLocalSocket::ConnectedState) {
        // Bytes left from a broken connection would otherwise be taken for the start of the new
        // one's stream.
        m_buffer.clear();
        m_socket.connectToServer(m_socketPath);
        if (!m_socket.waitForConnected(int(deadline.remainingTime())))
            return fail(QStringLiteral("sway's socket %1 does not answer: %2")
                            .arg(m_socketPath, m_socket.errorString()));
    }
    m_socket.write(sway_ipc::encode(type, payload));
    m_socket.flush();
    while (true) {
        // The buffer is tried before the socket: after a skipped message, the answer may already
        // be there whole, and waiting for more bytes would run into the time limit.
        const sway_ipc::Decoded decoded = sway_ipc::takeMessage(m_buffer);
        if (decoded.message) {
            // Events of a subscription are not the answer.
            if (decoded.message->type != type)
                continue;
            m_lastError.clear();
            return decoded.message->payload;
        }
        if (decoded.malformed || m_buffer.size() > maxReplyBytes ||
            !m_socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        m_buffer += m_socket.readAll();
    }
    return fail(QStringLiteral("no answer from sway's socket %1").arg(m_socketPath));
}

std::optional<QByteArray> SwayIpcClient::fail(const QString& why) {
    m_lastError = why;
    qWarning("Tavik: %s", qPrintable(why));
    // Dropping the connection makes the next request open a new one, so a late answer to this
    // request cannot be taken for the answer to the next.
    m_socket.abort();
    m_buffer.clear();
    return std::nullopt;
}
