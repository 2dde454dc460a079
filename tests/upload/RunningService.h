// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "UploadTestSupport.h"

#include "Connection.h"
#include "Options.h"
#include "Service.h"

#include <httplib.h>

#include <QSize>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

// The service in this process on a free port, served from a thread.
class RunningService final {
public:
    // Whatever the caller put in `options` for host, port, certificate, key and data directory is
    // overwritten here; the other fields pass through. When bind() fails the constructor returns
    // with no thread, which isRunning() reports as false.
    RunningService(const TestCertificate& certificate, const QString& dataDir,
                   ServerOptions options = {}) {
        options.host = "127.0.0.1";
        options.port = 0;
        options.certFile = certificate.certFile().toStdString();
        options.keyFile = certificate.keyFile().toStdString();
        options.dataDir = dataDir.toStdString();
        m_service = std::make_unique<UploadService>(options);
        if (!m_service->bind())
            return;
        // Binding comes first, so port() has its value before the thread exists. The loop below
        // then holds the constructor until the service reports itself running, so a test can send
        // its first request straight away.
        m_thread = std::thread([this] { m_service->run(); });
        while (!m_service->isRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m_certFile = options.certFile;
    }
    ~RunningService() {
        // After a failed bind there is nothing to stop. Otherwise stop() must precede join(),
        // since the thread only ends once run() returns.
        if (m_thread.joinable()) {
            m_service->stop();
            m_thread.join();
        }
    }

    bool isRunning() const { return m_thread.joinable(); }
    int port() const { return m_service->port(); }
    std::string publicUrl() const { return m_service->publicUrl(); }

    std::unique_ptr<httplib::SSLClient> client() const {
        // The certificate is self-signed, so it serves as its own CA; without it, verification
        // would refuse the connection.
        auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", m_service->port());
        client->set_ca_cert_path(m_certFile);
        client->enable_server_certificate_verification(true);
        client->set_url_encode(false);
        // An instance waits out a store that stopped answering (a few seconds)
        // before its 503; httplib's own 5 s would cut that answer off.
        client->set_read_timeout(30, 0);
        return client;
    }

    // Returns an empty string when there is no answer or the status isn't 200.
    std::string registerDevice(const httplib::Headers& headers = {}) const {
        const auto result = client()->Post("/api/register", headers, std::string(), "");
        if (!result || result->status != 200)
            return {};
        const std::string& body = result->body; // {"key": "..."}
        // The 8 is the length of `"key": "`. For `{"key": "abc"}` the find gives 1, start is 9,
        // the closing quote is at 12, and substr(9, 3) yields `abc`.
        const auto start = body.find("\"key\": \"") + 8;
        return body.substr(start, body.find('"', start) - start);
    }

    struct Upload {
        // Stays -1 when no HTTP answer came back.
        int status = -1;
        std::string id;
        std::string url;
    };
    // The size headers come from `size`, not from the image, so a test can make the two disagree.
    Upload upload(const std::string& key, const QByteArray& png, QSize size) const {
        const httplib::Headers headers{{"Authorization", "Bearer " + key},
                                       {"X-Tavik-Width", std::to_string(size.width())},
                                       {"X-Tavik-Height", std::to_string(size.height())},
                                       {"X-Tavik-Version", "test"}};
        const auto result = client()->Post("/api/upload", headers, png.toStdString(), "image/png");
        if (!result)
            return {};
        Upload upload{result->status, jsonMember(result->body, "id"),
                      jsonMember(result->body, "url")};
        return upload;
    }

    // The path part of a link, for the test's own client.
    std::string pathOf(const std::string& url) const { return url.substr(publicUrl().size()); }

private:
    std::unique_ptr<UploadService> m_service;
    std::thread m_thread;
    std::string m_certFile;
};
