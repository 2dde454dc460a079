// SPDX-License-Identifier: GPL-3.0-or-later
#include "UploadTestSupport.h"

#include <httplib.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

TestCertificate::TestCertificate() {
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // -nodes leaves the key unencrypted, so nothing prompts for a passphrase. The subjectAltName
    // entry is needed because clients match an IP address against it rather than against the CN.
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1", "-keyout", keyFile(), "-out", certFile()});
    // False as well when openssl can't be started. The exit status is checked before the exit code
    // because the code means nothing after a crash.
    m_valid = openssl.waitForFinished(30'000) && openssl.exitStatus() == QProcess::NormalExit &&
              openssl.exitCode() == 0;
    if (!m_valid)
        qWarning().noquote() << "openssl:" << openssl.readAll();
}

// The seed sets the hue of the whole image and the red of a strip in the top row. The two repeat
// at different intervals: seeds 0 and 360 share hue 0, but their strips have red 0 and 104.
QByteArray makePng(QSize size, int seed) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 200, 220));
    // At least one pixel wide, so an image of width 1 gets its strip too. The temporary painter is
    // gone at the end of the statement, before the image is saved.
    QPainter(&image).fillRect(0, 0, qMax(1, size.width() / 2), 1, QColor(seed % 256, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

ServerProcess::ServerProcess(const TestCertificate& certificate, QStringList extraArgs)
    : ServerProcess(QStringLiteral(TAVIK_UPLOAD_SERVER), certificate, std::move(extraArgs)) {}

// Port 0 lets the system choose, so the address can only be learned from the program's output. If
// it never appears, m_baseUrl stays empty and isRunning() is false.
ServerProcess::ServerProcess(const QString& program, const TestCertificate& certificate,
                             QStringList extraArgs) {
    // Errors go straight to the test's own stderr, leaving stdout for the address alone.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program,
                    QStringList{"--listen", "127.0.0.1:0", "--cert", certificate.certFile(),
                                "--key", certificate.keyFile(), "--data", m_data.path()} +
                        extraArgs);
    static const QRegularExpression listening(QStringLiteral("listening on (\\S+)"));
    QByteArray output;
    // The 10 seconds apply to each wait for more output, not to the whole start. Output is
    // accumulated because the announcement may arrive split over several reads.
    while (m_process.waitForReadyRead(10'000)) {
        output += m_process.readAllStandardOutput();
        const auto match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            m_baseUrl = match.captured(1);
            return;
        }
    }
    qWarning().noquote() << "tavik-upload-server did not start:" << output;
}

// Asks politely first and kills after 5 seconds. The last wait collects the killed process before
// QProcess is destroyed.
ServerProcess::~ServerProcess() {
    m_process.terminate();
    if (!m_process.waitForFinished(5'000))
        m_process.kill();
    m_process.waitForFinished(5'000);
}

// The data directory and m_baseUrl outlive the process, so isRunning() stays true afterwards.
void ServerProcess::killAtOnce() {
    m_process.kill();
    m_process.waitForFinished(5'000);
}

// Runs a second process on the same data directory, whether or not the server is up. -1 means the
// command did not start, took over 10 seconds or crashed.
int ServerProcess::block(const QString& key) const {
    QProcess command;
    command.start(QStringLiteral(TAVIK_UPLOAD_SERVER), {"block", "--data", m_data.path(), key});
    if (!command.waitForFinished(10'000) || command.exitStatus() != QProcess::NormalExit)
        return -1;
    return command.exitCode();
}

namespace {

// The cast matters: std::tolower is undefined for negative values, which a plain char can hold.
std::string lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

bool ScriptedResponder::Request::hasHeader(const std::string& name) const {
    return headers.count(lower(name)) > 0;
}

// A missing header and an empty one both give an empty string; hasHeader() tells them apart.
QString ScriptedResponder::Request::header(const std::string& name) const {
    const auto it = headers.find(lower(name));
    return it == headers.end() ? QString() : QString::fromStdString(it->second);
}

ScriptedResponder::ScriptedResponder(const TestCertificate& certificate)
    : m_server(
          std::make_unique<httplib::SSLServer>(certificate.certFile().toLocal8Bit().constData(),
                                               certificate.keyFile().toLocal8Bit().constData())) {
    // Runs on the server's worker threads, several at a time if requests overlap, which is why
    // answer() takes the mutex.
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        Request recorded{request.path, {}, request.body};
        for (const auto& [name, value] : request.headers)
            recorded.headers.emplace(lower(name), value);
        const Reply reply = answer(request.path, recorded);
        response.status = reply.status;
        if (!reply.location.empty())
            response.set_header("Location", reply.location);
        response.set_content(reply.body, "application/json");
    };
    // The pattern matches every path, so a request nobody scripted is still recorded and gets its
    // 404.
    m_server->Post(".*", handler);
    m_server->Get(".*", handler);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
}

// The order matters. A handler held by neverAnswer has to be released first, or the server's
// thread could not finish and join() would hang. m_ending is set under the mutex so that a handler
// about to wait can't miss the notification.
ScriptedResponder::~ScriptedResponder() {
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_released.notify_all();
    m_server->stop();
    m_thread.join();
}

// Scripting a path again starts over at the first new reply; requests already recorded are kept.
void ScriptedResponder::script(const std::string& path, std::vector<Reply> replies) {
    const std::lock_guard lock(m_mutex);
    m_script[path] = std::move(replies);
    m_served[path] = 0;
}

std::vector<ScriptedResponder::Request> ScriptedResponder::requests(const std::string& path) const {
    const std::lock_guard lock(m_mutex);
    std::vector<Request> matching;
    for (const auto& [requestPath, request] : m_requests) {
        if (requestPath == path)
            matching.push_back(request);
    }
    return matching;
}

QString ScriptedResponder::baseUrl() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

// The request is recorded before its reply is looked up, so requests() also shows those that are
// unscripted or still held.
ScriptedResponder::Reply ScriptedResponder::answer(const std::string& path,
                                                   const Request& request) {
    const Reply unscripted{.status = 404};
    std::unique_lock lock(m_mutex);
    m_requests.emplace_back(path, request);
    const auto replies = m_script.find(path);
    if (replies == m_script.end() || replies->second.empty())
        return unscripted;
    std::size_t& served = m_served[path];
    // With two replies, successive requests get indexes 0, 1, 1, 1. The reply is copied because
    // script() may replace the list while the wait below has released the mutex.
    const Reply reply = replies->second[std::min(served, replies->second.size() - 1)];
    ++served;
    if (reply.neverAnswer) {
        // Waiting gives up the mutex, so other requests are answered meanwhile.
        m_released.wait(lock, [this] { return m_ending; });
        return unscripted;
    }
    return reply;
}
