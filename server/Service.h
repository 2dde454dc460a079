// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AddressLimiter.h"
#include "Options.h"
#include "RequestHandling.h"
#include "Store.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

struct MHD_Daemon;

// The store that `options` name: SQLite and files in --data by default.
Store openStore(const ServerOptions& options);
// The images' back-end that `options` name: the bucket, else files in --data.
std::unique_ptr<ImageObjects> openObjects(const ServerOptions& options);

// The HTTPS front of the store: registration, upload and image links, served
// by a few event-driven threads, so that slow or idle clients hold a socket
// and a little memory each rather than a thread.
class UploadService final {
public:
    // Throws std::runtime_error when the certificate, key or data folder is unusable.
    explicit UploadService(ServerOptions options);
    ~UploadService();
    UploadService(const UploadService&) = delete;
    UploadService& operator=(const UploadService&) = delete;

    // Binds the listening socket; afterwards port() is the real port.
    bool bind();
    int port() const { return m_port; }
    // The start of every link, without a trailing slash.
    std::string publicUrl() const;
    // Serves until stop(); false when it could not serve at all.
    bool run();
    bool isRunning() const;
    // Ends run(); call it once isRunning() is true, earlier calls are lost.
    void stop();

    // For the HTTP library's callbacks.
    RequestHandler& handler() { return m_handler; }
    const std::string& trustedProxy() const { return m_options.trustedProxy; }

private:
    void sweep();

    ServerOptions m_options;
    Store m_store;
    AddressLimiter m_registrations;
    AddressLimiter m_uploads;
    BodyBudget m_bodyBudget;
    RequestHandler m_handler;
    std::string m_certificate; // PEM
    std::string m_key;         // PEM
    int m_listenSocket = -1;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_running = false;
    bool m_stopRequested = false;
};
