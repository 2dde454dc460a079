// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

// A self-signed certificate for 127.0.0.1, made with the openssl command for
// this test run only.
class TestCertificate final {
public:
    TestCertificate();
    bool isValid() const { return m_valid; }
    QString certFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QString keyFile() const { return m_dir.filePath(QStringLiteral("key.pem")); }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

// A PNG of the given size whose bytes differ with `seed`.
QByteArray makePng(QSize size, int seed = 0);

// tavik-upload-server as its own process, on a free loopback port; or another
// program that takes its first arguments and says where it listens the same
// way (tests/upload/nginx-front).
class ServerProcess final {
public:
    ServerProcess(const TestCertificate& certificate, QStringList extraArgs = {});
    ServerProcess(const QString& program, const TestCertificate& certificate,
                  QStringList extraArgs);
    ~ServerProcess();
    bool isRunning() const { return !m_baseUrl.isEmpty(); }
    QString baseUrl() const { return m_baseUrl; }
    QString dataDir() const { return m_data.path(); }
    // `tavik-upload-server block --data DIR KEY`; its exit code.
    int block(const QString& key) const;
    // Ends it at once with SIGKILL, as a crash or the OOM killer would.
    void killAtOnce();
    qint64 pid() const { return m_process.processId(); }

private:
    QTemporaryDir m_data;
    QProcess m_process;
    QString m_baseUrl;
};

// A tiny HTTPS peer whose answers a test writes in advance, for answers the
// real service never gives. It records every request it receives.
class ScriptedResponder final {
public:
    struct Reply {
        int status = 200;
        std::string body;
        bool neverAnswer = false; // holds the request until the responder ends
        std::string location{};   // a Location header, for redirects
    };
    struct Request {
        std::string path;
        std::multimap<std::string, std::string> headers; // names in lower case
        std::string body;
        bool hasHeader(const std::string& name) const;
        QString header(const std::string& name) const;
    };

    explicit ScriptedResponder(const TestCertificate& certificate);
    ~ScriptedResponder();

    // Replies for `path`, in order; the last one repeats.
    void script(const std::string& path, std::vector<Reply> replies);
    std::vector<Request> requests(const std::string& path) const;
    QString baseUrl() const;

private:
    Reply answer(const std::string& path, const Request& request);

    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_ending = false;
    std::map<std::string, std::vector<Reply>> m_script;
    std::map<std::string, std::size_t> m_served;
    std::vector<std::pair<std::string, Request>> m_requests;
};
