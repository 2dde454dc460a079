// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/SingleInstance.h"

#include "platform/CaptureTrace.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A client that has not sent its whole line by then is dropped, so that a
// stuck or hostile one cannot hold connections open.
constexpr int requestTimeMs = 2000;
const char* const deadlineName = "tavik-request-deadline";

// After the "ok\n" that takes a request whose caller waits, one of
//   "done N\n" and N bytes for the caller's standard output, or
//   "failed REASON\n", the reason in one line of UTF-8.
constexpr qsizetype longestAnswerLine = 1024;

QByteArray failureLine(const QString& reason) {
    QByteArray text = reason.simplified().toUtf8().left(longestAnswerLine - 16);
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    }
    return "failed " + text + '\n';
}

std::optional<CaptureOutcome> badAnswer(const char* why) {
    return CaptureOutcome{false, QString::fromLatin1(why)};
}

QString safePart(QString text) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    return text.replace(unsafe, QStringLiteral("_"));
}

#ifdef Q_OS_UNIX
// A folder of this user alone in the shared temporary folder, where anybody
// may create names: one that exists already is used only when it is a real
// folder (no link) owned by this user, and is then closed to everybody else.
QString privateFolder(const QString& parent, const QString& name) {
    const QByteArray path = QFile::encodeName(QDir(parent).filePath(name));
    ::mkdir(path.constData(), 0700);
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid())
        return {};
    if ((info.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return {};
    return QFile::decodeName(path);
}
#endif

} // namespace

struct CaptureReply::State {
    QPointer<QLocalSocket> socket;
    bool answered = false;

    void send(const QByteArray& head, const QByteArray& body) {
        if (answered)
            return;
        answered = true;
        if (!socket || socket->state() != QLocalSocket::ConnectedState)
            return;
        socket->write(head);
        socket->write(body);
        // Closes once everything is written, however slowly the caller reads.
        socket->disconnectFromServer();
    }

    ~State() { send(failureLine(QStringLiteral("the capture ended without an image")), {}); }
};

CaptureReply::CaptureReply(QLocalSocket* socket) : m_state(std::make_shared<State>()) {
    m_state->socket = socket;
}

void CaptureReply::deliver(const QByteArray& standardOutput) const {
    if (m_state)
        m_state->send("done " + QByteArray::number(standardOutput.size()) + '\n', standardOutput);
}

void CaptureReply::fail(const QString& reason) const {
    if (m_state)
        m_state->send(failureLine(reason), {});
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), m_name(std::move(serverName)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName() {
#ifdef Q_OS_UNIX
    const QString user = QString::number(::getuid());
#else
    const QString user = qEnvironmentVariable("USERNAME");
#endif
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    const QString name = QStringLiteral("tavik-%1-%2").arg(safePart(user), safePart(display));
    // The runtime folder is the user's alone (mode 0700), which keeps other
    // users from even seeing the socket.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(name);
#ifdef Q_OS_UNIX
    const QString folder = privateFolder(QDir::tempPath(), QStringLiteral("tavik-") + user);
    if (folder.isEmpty()) {
        qWarning("tavik: %s/tavik-%s is not a private folder of this user; this copy runs "
                 "alone and cannot be handed requests",
                 qPrintable(QDir::tempPath()), qPrintable(user));
        return {};
    }
    return QDir(folder).filePath(name);
#else
    return name;
#endif
}

namespace {

// The client side of one request: connected, line written.
class RequestClient {
public:
    // False only when no connection could be made. Once connected the line
    // may have reached the copy even when writing it fails, so it is never
    // sent a second time.
    bool send(const QString& serverName, const QByteArray& line, QDeadlineTimer deadline) {
        if (line.isEmpty() || serverName.isEmpty())
            return false;
        m_socket.connectToServer(serverName);
        if (!m_socket.waitForConnected(int(deadline.remainingTime())))
            return false;
        traceCaptureStep("command connected");
        m_socket.write(line);
        m_socket.waitForBytesWritten(int(deadline.remainingTime()));
        traceCaptureStep("command sent");
        return true;
    }

    // The next line of at most `limit` bytes; nothing when the copy closes
    // first or `deadline` passes.
    std::optional<QByteArray> readLine(QDeadlineTimer deadline,
                                       qsizetype limit = longestAnswerLine) {
        qsizetype end = -1;
        while ((end = m_buffer.indexOf('\n')) < 0) {
            if (m_buffer.size() > limit || !more(int(deadline.remainingTime())))
                return std::nullopt;
        }
        const QByteArray line = m_buffer.left(end + 1);
        m_buffer.remove(0, end + 1);
        return line;
    }

    // Passes `size` bytes to `write` as they come.
    std::optional<CaptureOutcome>
    stream(qint64 size, const std::function<std::optional<QString>(QByteArrayView)>& write) {
        while (size > 0) {
            if (m_buffer.isEmpty() && !more(forever))
                return badAnswer("the image arrived incomplete: the program in the tray ended");
            const QByteArray chunk =
                m_buffer.left(qsizetype(std::min<qint64>(size, m_buffer.size())));
            m_buffer.remove(0, chunk.size());
            size -= chunk.size();
            if (const std::optional<QString> failure = write(chunk))
                return CaptureOutcome{false, *failure};
        }
        return CaptureOutcome{true, {}};
    }

private:
    static constexpr int forever = -1;

    bool more(int timeoutMs) {
        const bool ready = m_socket.waitForReadyRead(timeoutMs);
        const QByteArray data = m_socket.readAll();
        m_buffer += data;
        return ready || !data.isEmpty();
    }

    QLocalSocket m_socket;
    QByteArray m_buffer;
};

} // namespace

bool SingleInstance::sendToRunningCopy(const QString& serverName, const CommandLine& request,
                                       int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    RequestClient client;
    if (!client.send(serverName, encodeRequest(request), deadline))
        return false;
    const std::optional<QByteArray> answer = client.readLine(deadline);
    return answer && *answer == "ok\n";
}

namespace {

// What a caller that has written its line hears; the line is never sent again,
// since a copy still starting carries out every line queued for it.
std::optional<CaptureOutcome>
awaitOutcome(RequestClient& client, QDeadlineTimer deadline,
             const std::function<std::optional<QString>(QByteArrayView)>& write) {
    const std::optional<QByteArray> taken = client.readLine(deadline);
    if (!taken)
        return badAnswer("the program in the tray did not take the request");
    if (*taken != "ok\n")
        return badAnswer("the program in the tray refused the request");
    // The user may take minutes in the editor: no time limit, only the end
    // of the connection when the copy in the tray ends.
    const std::optional<QByteArray> answer = client.readLine(QDeadlineTimer::Forever);
    if (!answer)
        return badAnswer("the program in the tray ended before the capture did");
    if (answer->startsWith("failed "))
        return CaptureOutcome{false, QString::fromUtf8(answer->sliced(7).chopped(1))};
    bool ok = false;
    const qint64 size =
        answer->startsWith("done ") ? answer->sliced(5).chopped(1).toLongLong(&ok) : -1;
    if (!ok || size < 0)
        return badAnswer("the program in the tray answered something unknown");
    return client.stream(size, write);
}

} // namespace

std::optional<CaptureOutcome> SingleInstance::waitForRunningCopy(
    const QString& serverName, const CommandLine& request,
    const std::function<std::optional<QString>(QByteArrayView)>& write, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    RequestClient client;
    if (!request.waitsForOutcome() || !client.send(serverName, encodeRequest(request), deadline))
        return std::nullopt;
    return awaitOutcome(client, deadline, write);
}

std::optional<CaptureOutcome> SingleInstance::waitForStartingCopy(
    const QString& serverName, const CommandLine& request,
    const std::function<std::optional<QString>(QByteArrayView)>& write, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    if (!request.waitsForOutcome())
        return std::nullopt;
    RequestClient client;
    // The socket appears when the new copy listens, which may be well before
    // its event loop answers.
    while (!client.send(serverName, encodeRequest(request), deadline)) {
        if (deadline.hasExpired())
            return std::nullopt;
        QThread::msleep(100);
    }
    return awaitOutcome(client, deadline, write);
}

bool SingleInstance::listen() {
    if (m_server)
        return true;
    if (m_name.isEmpty())
        return true; // no private place for the socket: alone, see defaultServerName
    // The lock decides which copy runs, even when two start at the same
    // moment: a listening socket is silently replaced by the next listen on
    // its path, so it cannot decide that itself. A lock left by a copy that
    // died is taken over.
    const QString lockPath =
        m_name.contains(QLatin1Char('/'))
            ? m_name + QStringLiteral(".lock")
            : QDir(QDir::tempPath()).filePath(m_name + QStringLiteral(".lock"));
    auto lock = std::make_unique<QLockFile>(lockPath);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;

    auto* server = new QLocalServer(this);
    // Only this user may connect: the requests start captures whose pixels
    // end up on this user's clipboard.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(m_name); // left behind by a copy that died
    if (!server->listen(m_name)) {
        qWarning("tavik: cannot listen on %s: %s", qPrintable(m_name),
                 qPrintable(server->errorString()));
        delete server;
        return false;
    }
    m_lock = std::move(lock);
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Bounded: a line longer than any request is refused as soon as the
        // buffer holds it, and nothing more is read from a caller that waits.
        socket->setReadBufferSize(longestRequestLine + 1);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        auto* deadline = new QTimer(socket);
        deadline->setObjectName(QLatin1String(deadlineName));
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, &QLocalSocket::abort);
        deadline->start(requestTimeMs);
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > longestRequestLine)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(longestRequestLine + 1);
    traceCaptureStep("request received");
    const std::optional<CommandLine> request = decodeRequest(line);
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    if (!request) {
        socket->write("error\n");
        socket->disconnectFromServer();
        return;
    }
    socket->write("ok\n");
    socket->flush();
    if (!request->waitsForOutcome()) {
        socket->disconnectFromServer();
        Q_EMIT requestReceived(*request, CaptureReply());
        return;
    }
    // The caller waits as long as the capture takes.
    delete socket->findChild<QTimer*>(QLatin1String(deadlineName));
    Q_EMIT requestReceived(*request, CaptureReply(socket));
}
