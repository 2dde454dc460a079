#include "app/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A request is one short line; anything longer is not ours.
constexpr qint64 kLongestRequest = 64;
// A client that has not sent its whole line by then is dropped, so that a
// stuck or hostile one cannot hold connections open.
constexpr int kRequestTimeMs = 2000;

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

bool SingleInstance::sendToRunningCopy(const QString& serverName, const CommandLine& request,
                                       int timeoutMs) {
    const QByteArray line = encodeRequest(request);
    if (line.isEmpty() || serverName.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(line);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    return answer.startsWith("ok\n");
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
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        QTimer::singleShot(kRequestTimeMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kLongestRequest)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kLongestRequest + 1);
    const std::optional<CommandLine> request = decodeRequest(line);
    socket->write(request ? "ok\n" : "error\n");
    socket->flush();
    socket->disconnectFromServer();
    if (request)
        Q_EMIT requestReceived(*request);
}
