// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "launch/CommandLine.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;
class QLocalSocket;

// The way back to a caller that waits for how its capture ends (a script's
// `tavik area --output FILE`). Copies share the one caller: the first answer
// goes, later ones are dropped, and a caller whose last copy goes unanswered
// hears that the capture ended without an image. A caller that has gone away
// is answered by nobody.
class CaptureReply final {
public:
    CaptureReply() = default; // nobody waits
    explicit CaptureReply(QLocalSocket* socket);

    bool isWaiting() const { return m_state != nullptr; }
    // Success; `standardOutput` is what the caller writes to its standard
    // output (the PNG of `--output -`, else nothing).
    void deliver(const QByteArray& standardOutput) const;
    // Failure, with the reason in one line.
    void fail(const QString& reason) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// How a waiting caller's request ended.
struct CaptureOutcome {
    bool ok = false;
    QString failure;
};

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

    // Hands a request whose caller waits (`waitsForOutcome`) to the running
    // copy and waits as long as the capture takes, passing what comes for
    // standard output to `write` as it arrives (`write` returns why it could
    // not write, or nothing). Nothing when no copy could be reached within
    // `timeoutMs`; a failure when the copy reached does not take the request
    // within the rest of that time, or ends before the capture does.
    static std::optional<CaptureOutcome>
    waitForRunningCopy(const QString& serverName, const CommandLine& request,
                       const std::function<std::optional<QString>(QByteArrayView)>& write,
                       int timeoutMs = 5000);

    // The same for a copy just started: tries to reach it until `timeoutMs`
    // has passed, and once the request is handed over waits only for the
    // answer, never handing it over again.
    static std::optional<CaptureOutcome>
    waitForStartingCopy(const QString& serverName, const CommandLine& request,
                        const std::function<std::optional<QString>(QByteArrayView)>& write,
                        int timeoutMs);

    // Becomes the running copy. False when another copy runs or is starting;
    // what a copy that died left behind is taken over. A client gets 2 s to
    // send its one line.
    bool listen();

    QString serverName() const { return m_name; }

Q_SIGNALS:
    // `reply` waits when the caller does.
    void requestReceived(const CommandLine& request, const CaptureReply& reply);

private:
    void accept();
    void read(QLocalSocket* socket);

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
