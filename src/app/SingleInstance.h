#pragma once

#include "app/CommandLine.h"

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;
class QLocalSocket;

// One running copy per user and display. The running copy listens on a local
// socket that only its own user may open; a later `tavik area` hands its
// request over and leaves, so the request is carried out (and its clipboard
// owned) by the long-running copy.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // In the user's runtime folder when there is one, else in a folder of this
    // user alone (mode 0700) in the temporary folder; named after the user and
    // the display. Empty when no such folder can be had (a name taken by
    // another user): the copy then runs alone.
    static QString defaultServerName();

    // Hands `request` to the running copy; true once it has taken it, false
    // when no copy runs. Blocks for at most `timeoutMs`; needs no application
    // object.
    static bool sendToRunningCopy(const QString& serverName, const CommandLine& request,
                                  int timeoutMs = 5000);

    // Becomes the running copy. False when another copy runs or is starting;
    // what a copy that died left behind is taken over. A client gets 2 s to
    // send its one line.
    bool listen();

    QString serverName() const { return m_name; }

Q_SIGNALS:
    void requestReceived(const CommandLine& request);

private:
    void accept();
    void read(QLocalSocket* socket);

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
