// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QLocalSocket>
#include <QString>

#include <chrono>
#include <optional>

// One request at a time to sway's IPC socket, answered within a time limit:
// sway answers within milliseconds, and the limit only keeps a hung
// compositor from freezing the program. Connects on first use and again
// after a failure.
class SwayIpcClient final {
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit{2000};
    // A reply larger than this is not sway's answer to anything Tavik asks.
    static constexpr qsizetype maxReplyBytes = 4 * 1024 * 1024;

    explicit SwayIpcClient(QString socketPath,
                           std::chrono::milliseconds timeLimit = defaultTimeLimit);

    // The payload of sway's reply of the same type; none when the socket
    // failed, stayed silent or sent something else (lastError() says which).
    std::optional<QByteArray> request(quint32 type, const QByteArray& payload);

    QString lastError() const { return m_lastError; }
    QString socketPath() const { return m_socketPath; }

private:
    std::optional<QByteArray> fail(const QString& why);

    QString m_socketPath;
    std::chrono::milliseconds m_timeLimit;
    QLocalSocket m_socket;
    QByteArray m_buffer;
    QString m_lastError;
};
