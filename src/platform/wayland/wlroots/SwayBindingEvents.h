// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QLocalSocket>
#include <QObject>
#include <QString>

#include <chrono>

// sway's binding events, on a connection to its IPC socket of their own (a
// subscribed connection takes no more requests): the command of every
// binding that runs, whoever bound it. sway answers the subscription within
// milliseconds; the time limit only keeps a hung compositor from freezing
// the program.
class SwayBindingEvents final : public QObject {
    Q_OBJECT
public:
    SwayBindingEvents(QString socketPath, std::chrono::milliseconds timeLimit,
                      QObject* parent = nullptr);

    // Subscribes, unless subscribed already; false when sway did not answer
    // or refused.
    bool start();
    void stop();
    bool isRunning() const { return m_socket.state() == QLocalSocket::ConnectedState; }

Q_SIGNALS:
    // A binding ran `command`, as it was bound ("nop tavik-key-3").
    void ran(const QString& command);

private:
    void readEvents();

    QString m_socketPath;
    std::chrono::milliseconds m_timeLimit;
    QLocalSocket m_socket;
    QByteArray m_buffer;
};
