#pragma once

#include "AddressLimiter.h"
#include "Options.h"
#include "Store.h"

#include <memory>
#include <string>

namespace httplib {
class SSLServer;
class ContentReader;
struct Request;
struct Response;
} // namespace httplib

// The HTTPS front of the store: registration, upload and image links.
class UploadService final {
public:
    // Throws std::runtime_error when the certificate, key or data folder is unusable.
    explicit UploadService(ServerOptions options);
    ~UploadService();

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

private:
    void registerDevice(const httplib::Request& request, httplib::Response& response);
    void upload(const httplib::Request& request, httplib::Response& response,
                const httplib::ContentReader& reader);
    // The status that refuses an upload from its headers alone, before any of
    // its body is read (or, with Expect: 100-continue, sent); 0 when none does.
    int refuseBeforeBody(const httplib::Request& request, httplib::Response& response) const;
    void serveImage(const httplib::Request& request, httplib::Response& response);
    // The address that per-address limits count.
    std::string clientAddress(const httplib::Request& request) const;

    ServerOptions m_options;
    Store m_store;
    AddressLimiter m_registrations;
    AddressLimiter m_uploads;
    std::unique_ptr<httplib::SSLServer> m_server;
    int m_port = 0;
};
