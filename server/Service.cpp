// SPDX-License-Identifier: GPL-3.0-or-later
#include "Service.h"

#include "FolderObjects.h"
#include "PostgresMetadata.h"
#include "S3Objects.h"
#include "StoppingObjects.h"

#include <gnutls/gnutls.h>
#include <microhttpd.h>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Only ECDHE key exchange with AES-GCM or ChaCha20-Poly1305 on TLS 1.2; the
// TLS 1.3 suites left are of that kind too.
constexpr const char* tlsPriorities =
    "SECURE256:+SECURE128:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:-CIPHER-ALL:+AES-128-GCM:"
    "+AES-256-GCM:+CHACHA20-POLY1305:-MAC-ALL:+AEAD:-KX-ALL:+ECDHE-ECDSA:+ECDHE-RSA";

// Per connection, for the request line, the header fields and the read and
// write buffers; a longer header is answered 431.
constexpr std::size_t connectionMemory = 32 * 1024;
// Threads that each serve their share of the connections; storing an image
// syncs it to disk, which holds one of them for a moment.
constexpr unsigned serviceThreads = 4;
// Uploads cut off between taking their place and committing their image (an
// instance killed) are looked for this often, and given up this long after
// they began: far longer than storing an image's bytes may take (S3Objects
// gives a transfer 60 s).
constexpr auto sweepEvery = std::chrono::minutes(1);
constexpr auto strandedAge = std::chrono::minutes(10);

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return file ? bytes.str() : std::string();
}

void checkCredentials(const std::string& certificate, const std::string& key,
                      const ServerOptions& options) {
    gnutls_certificate_credentials_t credentials = nullptr;
    gnutls_certificate_allocate_credentials(&credentials);
    const gnutls_datum_t cert{
        reinterpret_cast<unsigned char*>(const_cast<char*>(certificate.data())),
        unsigned(certificate.size())};
    const gnutls_datum_t secret{reinterpret_cast<unsigned char*>(const_cast<char*>(key.data())),
                                unsigned(key.size())};
    const int loaded =
        gnutls_certificate_set_x509_key_mem(credentials, &cert, &secret, GNUTLS_X509_FMT_PEM);
    gnutls_certificate_free_credentials(credentials);
    if (certificate.empty() || key.empty() || loaded < 0)
        throw std::runtime_error("cannot use the certificate " + options.certFile +
                                 " with the key " + options.keyFile);
    gnutls_priority_t priorities = nullptr;
    if (gnutls_priority_init(&priorities, tlsPriorities, nullptr) < 0)
        throw std::runtime_error("the TLS library offers none of the AEAD cipher suites");
    gnutls_priority_deinit(priorities);
}

// Every connection holds a descriptor, and an image answer another for its
// file; past the limit accept() and open() fail with EMFILE for everyone.
void checkFileLimit(const ServerOptions& options) {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return;
    const auto connections = static_cast<rlim_t>(options.maxConnections);
    if (connections > files.rlim_cur / 2)
        throw std::runtime_error(
            "--max-connections " + std::to_string(connections) +
            " needs an open-file limit (ulimit -n, LimitNOFILE=) of at least " +
            std::to_string(2 * connections) + "; it is " + std::to_string(files.rlim_cur));
}

// One request on a connection, from its header to its answer.
struct Exchange {
    HttpRequest request;
    RequestBody body;
    bool answered = false;
    // A refusal kept until the body has been read and dropped: see refuse().
    std::optional<HttpResponse> refusal;
};

MHD_Result collectHeader(void* headers, MHD_ValueKind, const char* name, const char* value) {
    static_cast<std::vector<std::pair<std::string, std::string>>*>(headers)->emplace_back(
        name, value ? value : "");
    return MHD_YES;
}

std::string peerAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return {};
    const socklen_t length =
        info->client_addr->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    char host[NI_MAXHOST] = {};
    if (::getnameinfo(info->client_addr, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST))
        return {};
    return host;
}

MHD_Result queue(MHD_Connection* connection, Exchange& exchange, HttpResponse answer) {
    exchange.answered = true;
    MHD_Response* response =
        answer.file.fd >= 0 ? MHD_create_response_from_fd64(answer.file.size, answer.file.fd)
                            : MHD_create_response_from_buffer(
                                  answer.body.size(), answer.body.data(), MHD_RESPMEM_MUST_COPY);
    if (!response) {
        if (answer.file.fd >= 0)
            ::close(answer.file.fd);
        return MHD_NO;
    }
    for (const auto& [name, value] : answer.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    if (answer.closeConnection)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(connection, unsigned(answer.status), response);
    MHD_destroy_response(response);
    return queued;
}

// A refusal given before the body was read is sent at once, and the
// connection closed; but a reverse proxy still sending the body then meets a
// reset and tells its client 502 instead of the refusal. A trusted proxy has
// bounded the body already (nginx's client_max_body_size) and holds it whole,
// so its bodies are read to their end and dropped, then refused.
MHD_Result refuse(MHD_Connection* connection, Exchange& exchange, HttpResponse answer,
                  const std::string& trustedProxy) {
    if (!answer.closeConnection || trustedProxy.empty() ||
        exchange.request.peerAddress != trustedProxy)
        return queue(connection, exchange, std::move(answer));
    exchange.body.release();
    exchange.refusal = std::move(answer);
    return MHD_YES;
}

MHD_Result handleRequest(RequestHandler& handler, const std::string& trustedProxy,
                         MHD_Connection* connection, const char* url, const char* method,
                         const char* data, std::size_t* size, void** state) {
    auto* exchange = static_cast<Exchange*>(*state);
    if (!exchange) {
        exchange = new Exchange;
        *state = exchange;
        exchange->request.method = method;
        exchange->request.path = url;
        exchange->request.peerAddress = peerAddress(connection);
        MHD_get_connection_values(connection, MHD_HEADER_KIND, collectHeader,
                                  &exchange->request.headers);
        if (auto answer = handler.begin(exchange->request, exchange->body))
            return refuse(connection, *exchange, std::move(*answer), trustedProxy);
        return MHD_YES;
    }
    if (*size > 0) {
        const std::string_view piece(data, *size);
        *size = 0;
        if (exchange->answered || exchange->refusal)
            return MHD_YES;
        if (auto answer = handler.receive(exchange->request, exchange->body, piece))
            return refuse(connection, *exchange, std::move(*answer), trustedProxy);
        return MHD_YES;
    }
    if (exchange->answered)
        return MHD_YES;
    if (exchange->refusal)
        return queue(connection, *exchange, std::move(*exchange->refusal));
    return queue(connection, *exchange, handler.finish(exchange->request, exchange->body));
}

// An exception must not unwind through the library's C frames: that ends the
// whole process. The store throws when SQLite fails (busy past its time-out,
// a full disk), and any allocation may.
MHD_Result onRequest(void* service, MHD_Connection* connection, const char* url, const char* method,
                     const char*, const char* data, std::size_t* size, void** state) noexcept {
    try {
        auto* self = static_cast<UploadService*>(service);
        return handleRequest(self->handler(), self->trustedProxy(), connection, url, method, data,
                             size, state);
    } catch (const std::exception& error) {
        // The message names no key: the store's texts are SQLite's and its own.
        std::fprintf(stderr, "tavik-upload-server: %s %s failed: %s\n", method, url, error.what());
    } catch (...) {
        std::fprintf(stderr, "tavik-upload-server: %s %s failed\n", method, url);
    }
    try {
        auto* exchange = static_cast<Exchange*>(*state);
        if (!exchange || exchange->answered)
            return MHD_NO;
        // Whatever of the body is left unread must not be taken for a request.
        HttpResponse failed = errorResponse(500, "internal error");
        failed.closeConnection = true;
        return queue(connection, *exchange, std::move(failed));
    } catch (...) {
        return MHD_NO;
    }
}

void onCompleted(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) noexcept {
    delete static_cast<Exchange*>(*state);
    *state = nullptr;
}

// The path as sent: ids never contain '%', so an encoded one is simply unknown.
std::size_t keepEncoded(void*, MHD_Connection*, char* text) noexcept {
    return std::strlen(text);
}

} // namespace

std::unique_ptr<ImageObjects> openObjects(const ServerOptions& options) {
    if (options.objects.empty())
        return std::make_unique<FolderObjects>(options.dataDir);
    S3Objects::Location location;
    S3Objects::parseUrl(options.objects, location);
    location.endpoint = options.s3Endpoint;
    location.region = options.s3Region;
    const char* access = std::getenv("AWS_ACCESS_KEY_ID");
    const char* secret = std::getenv("AWS_SECRET_ACCESS_KEY");
    if (!access || !*access || !secret || !*secret)
        throw std::runtime_error(
            "--objects needs AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY in the environment");
    return std::make_unique<S3Objects>(location, access, secret, options.maxBytes,
                                       std::filesystem::temp_directory_path());
}

Store openStore(const ServerOptions& options) {
    if (options.database.empty())
        return Store(options.dataDir);
    // One connection per thread that serves requests, each held only for a
    // statement or two and never while a client sends or reads.
    std::unique_ptr<ImageObjects> objects = openObjects(options);
    if (std::getenv("TAVIK_UPLOAD_TEST_STOP_AFTER_PUT"))
        objects = std::make_unique<StoppingObjects>(std::move(objects));
    return Store(std::make_unique<PostgresMetadata>(options.database, serviceThreads),
                 std::move(objects));
}

UploadService::UploadService(ServerOptions options)
    : m_options(std::move(options)), m_store(openStore(m_options)),
      // Limits shared with other instances are counted by the store instead.
      m_registrations(m_store.countsAddresses() ? 0 : m_options.addressRegistrations,
                      std::chrono::hours(1)),
      m_uploads(m_store.countsAddresses() ? 0 : m_options.addressUploads, std::chrono::hours(1)),
      m_bodyBudget(m_options.bodyMemory),
      m_handler(m_options, m_store, m_registrations, m_uploads, m_bodyBudget),
      m_certificate(readFile(m_options.certFile)), m_key(readFile(m_options.keyFile)) {
    checkCredentials(m_certificate, m_key, m_options);
    checkFileLimit(m_options);
}

UploadService::~UploadService() {
    if (m_listenSocket >= 0)
        ::close(m_listenSocket);
}

bool UploadService::bind() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (::getaddrinfo(m_options.host.c_str(), std::to_string(m_options.port).c_str(), &hints,
                      &found) != 0)
        return false;
    for (addrinfo* address = found; address && m_listenSocket < 0; address = address->ai_next) {
        // Non-blocking: every service thread waits for it, and only one wins each client.
        const int fd =
            ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            continue;
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, address->ai_addr, address->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0)
            m_listenSocket = fd;
        else
            ::close(fd);
    }
    ::freeaddrinfo(found);
    if (m_listenSocket < 0)
        return false;
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(m_listenSocket, reinterpret_cast<sockaddr*>(&bound), &length);
    m_port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                               : reinterpret_cast<sockaddr_in&>(bound).sin_port);
    m_handler.setPort(m_port);
    return true;
}

std::string UploadService::publicUrl() const {
    return RequestHandler::publicUrl(m_options, m_port);
}

bool UploadService::run() {
    if (m_listenSocket < 0)
        return false;
    // Behind a trusted proxy every connection comes from the proxy.
    const unsigned perAddress =
        m_options.trustedProxy.empty() ? unsigned(m_options.addressConnections) : 0;
    MHD_Daemon* daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_TLS, 0, nullptr, nullptr,
        &onRequest, this, MHD_OPTION_LISTEN_SOCKET, m_listenSocket, MHD_OPTION_THREAD_POOL_SIZE,
        serviceThreads, MHD_OPTION_CONNECTION_LIMIT, unsigned(m_options.maxConnections),
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, perAddress, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        connectionMemory, MHD_OPTION_CONNECTION_TIMEOUT, unsigned(m_options.idleTimeout),
        MHD_OPTION_HTTPS_MEM_CERT, m_certificate.c_str(), MHD_OPTION_HTTPS_MEM_KEY, m_key.c_str(),
        MHD_OPTION_HTTPS_PRIORITIES, tlsPriorities, MHD_OPTION_NOTIFY_COMPLETED, &onCompleted,
        nullptr, MHD_OPTION_UNESCAPE_CALLBACK, &keepEncoded, nullptr, MHD_OPTION_END);
    if (!daemon)
        return false;
    m_listenSocket = -1; // the daemon's now
    std::unique_lock lock(m_mutex);
    m_running = true;
    // This thread has nothing else to do while the daemon's serve.
    while (!m_stopped.wait_for(lock, sweepEvery, [this] { return m_stopRequested; })) {
        lock.unlock();
        sweep();
        lock.lock();
    }
    lock.unlock();
    MHD_stop_daemon(daemon);
    lock.lock();
    m_running = false;
    m_stopRequested = false;
    return true;
}

void UploadService::sweep() {
    try {
        if (const int swept = m_store.sweepStranded(strandedAge))
            std::fprintf(stderr,
                         "tavik-upload-server: %d uploads cut off before their commit given back\n",
                         swept);
    } catch (const std::exception& error) {
        // The next round tries again.
        std::fprintf(stderr, "tavik-upload-server: sweep failed: %s\n", error.what());
    }
}

bool UploadService::isRunning() const {
    const std::lock_guard lock(m_mutex);
    return m_running;
}

void UploadService::stop() {
    {
        const std::lock_guard lock(m_mutex);
        if (!m_running)
            return;
        m_stopRequested = true;
    }
    m_stopped.notify_all();
}
