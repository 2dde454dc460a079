#include "Service.h"

#include "Png.h"

#include <httplib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <stdexcept>

namespace {

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void fail(httplib::Response& response, int status, const std::string& message) {
    response.status = status;
    response.set_content("{\"error\": " + jsonString(message) + "}\n", "application/json");
}

// Decimal digits only, as the client sends them.
std::optional<std::uint32_t> dimension(const httplib::Request& request, const char* header) {
    if (request.get_header_value_count(header) != 1)
        return std::nullopt;
    const std::string text = request.get_header_value(header);
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0)
        return std::nullopt;
    return value;
}

std::string bearerKey(const httplib::Request& request) {
    const std::string value = request.get_header_value("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    if (value.size() <= scheme.size() || value.compare(0, scheme.size(), scheme) != 0)
        return {};
    return value.substr(scheme.size());
}

// Texts for the answers that the library gives before any handler runs.
std::string reason(int status) {
    switch (status) {
    case 400:
        return "bad request";
    case 404:
        return "not found";
    case 411:
        return "Content-Length required";
    case 413:
        return "image too large";
    case 415:
        return "unsupported Content-Encoding";
    default:
        return "request failed";
    }
}

bool isPngContentType(const std::string& value) {
    const std::string type = value.substr(0, value.find(';'));
    return type == "image/png";
}

std::string trimmed(const std::string& text) {
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return {};
    return text.substr(start, text.find_last_not_of(" \t") + 1 - start);
}

bool isIdentity(const std::string& encoding) {
    std::string lower = trimmed(encoding);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.empty() || lower == "identity";
}

// Tavik sends under ten; proxies add a few.
constexpr std::size_t maxHeaderCount = 64;

bool isChunked(const std::string& encoding) {
    std::string lower = trimmed(encoding);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower == "chunked";
}

// Only ECDHE key exchange with AES-GCM or ChaCha20-Poly1305 on TLS 1.2; every
// TLS 1.3 suite is of that kind already.
constexpr const char* tls12Ciphers = "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                     "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                     "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

bool hasEncodedBody(const httplib::Request& request) {
    for (std::size_t i = 0; i < request.get_header_value_count("Content-Encoding"); ++i) {
        if (!isIdentity(request.get_header_value("Content-Encoding", i)))
            return true;
    }
    return false;
}

// An open image file, closed when the last answer that streams it is done.
struct OpenFile {
    explicit OpenFile(int fd) : fd(fd) {}
    ~OpenFile() {
        if (fd >= 0)
            ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd = -1;
};

} // namespace

UploadService::UploadService(ServerOptions options)
    : m_options(std::move(options)), m_store(m_options.dataDir),
      m_registrations(m_options.addressRegistrations, std::chrono::hours(1)),
      m_uploads(m_options.addressUploads, std::chrono::hours(1)),
      m_server(std::make_unique<httplib::SSLServer>(m_options.certFile.c_str(),
                                                    m_options.keyFile.c_str())) {
    if (!m_server->is_valid())
        throw std::runtime_error("cannot use the certificate " + m_options.certFile +
                                 " with the key " + m_options.keyFile);
    SSL_CTX_set_min_proto_version(m_server->ssl_context(), TLS1_2_VERSION);
    if (SSL_CTX_set_cipher_list(m_server->ssl_context(), tls12Ciphers) != 1)
        throw std::runtime_error("the TLS library offers none of the AEAD cipher suites");

    m_server->set_payload_max_length(m_options.maxBytes);
    m_server->set_default_headers({{"X-Content-Type-Options", "nosniff"}});
    m_server->set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty())
            fail(response, response.status, reason(response.status));
    });
    m_server->set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            fail(response, 500, "internal error");
        });
    // Registration carries no body, and clients that say nothing about one
    // (no Content-Length) are fine too; whatever is sent is read and dropped.
    // The library caps each header line at 8 KiB but not their number; it has
    // read them all by now, so this bounds the work after, not the reading.
    m_server->set_pre_routing_handler(
        [](const httplib::Request& request, httplib::Response& response) {
            if (request.headers.size() <= maxHeaderCount)
                return httplib::Server::HandlerResponse::Unhandled;
            fail(response, 431, "too many header fields");
            response.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        });
    // Clients that announce their upload with Expect: 100-continue hear a
    // refusal before they send the body.
    m_server->set_expect_100_continue_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            if (request.method != "POST" || request.path != "/api/upload")
                return 100;
            const int status = refuseBeforeBody(request, response);
            return status ? status : 100;
        });
    m_server->Post("/api/register", [this](const httplib::Request& request,
                                           httplib::Response& response,
                                           const httplib::ContentReader& reader) {
        if (hasEncodedBody(request)) {
            response.set_header("Connection", "close");
            return fail(response, 415, "Content-Encoding must be identity");
        }
        if (request.has_header("Content-Length") || request.has_header("Transfer-Encoding"))
            reader([](const char*, std::size_t) { return true; });
        registerDevice(request, response);
    });
    // The body is read here, not by the library: it would inflate a compressed
    // body and read a chunked one whole before any check.
    m_server->Post(
        "/api/upload",
        [this](const httplib::Request& request, httplib::Response& response,
               const httplib::ContentReader& reader) { upload(request, response, reader); });
    m_server->Get(R"(/i/([^/]+)\.png)",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      serveImage(request, response);
                  });
}

UploadService::~UploadService() = default;

bool UploadService::bind() {
    if (m_options.port == 0) {
        m_port = m_server->bind_to_any_port(m_options.host);
        return m_port > 0;
    }
    m_port = m_options.port;
    return m_server->bind_to_port(m_options.host, m_port);
}

std::string UploadService::publicUrl() const {
    if (!m_options.publicUrl.empty())
        return m_options.publicUrl;
    const bool v6 = m_options.host.find(':') != std::string::npos;
    return "https://" + (v6 ? "[" + m_options.host + "]" : m_options.host) + ":" +
           std::to_string(m_port);
}

bool UploadService::run() {
    return m_server->listen_after_bind();
}

bool UploadService::isRunning() const {
    return m_server->is_running();
}

void UploadService::stop() {
    m_server->stop();
}

std::string UploadService::clientAddress(const httplib::Request& request) const {
    if (m_options.trustedProxy.empty() || request.remote_addr != m_options.trustedProxy ||
        !request.has_header("X-Forwarded-For"))
        return request.remote_addr;
    // The proxy appends the address it saw last; what comes before is the client's word.
    const auto count = request.get_header_value_count("X-Forwarded-For");
    const std::string list = request.get_header_value("X-Forwarded-For", count - 1);
    const auto comma = list.rfind(',');
    const std::string last = trimmed(comma == std::string::npos ? list : list.substr(comma + 1));
    return last.empty() ? request.remote_addr : last;
}

void UploadService::registerDevice(const httplib::Request& request, httplib::Response& response) {
    if (!m_registrations.allow(clientAddress(request)))
        return fail(response, 429, "too many registrations from this address");
    const std::string key = m_store.registerDevice(m_options.keyPrefix);
    response.set_content("{\"key\": " + jsonString(key) + "}\n", "application/json");
}

int UploadService::refuseBeforeBody(const httplib::Request& request,
                                    httplib::Response& response) const {
    const auto refuse = [&response](int status, const std::string& message) {
        fail(response, status, message);
        // The unread body must not be taken for the next request.
        response.set_header("Connection", "close");
        return status;
    };
    // Refused unread: the library would inflate it, to any size, before a check.
    if (hasEncodedBody(request))
        return refuse(415, "Content-Encoding must be identity");
    // A chunked body is read against the same running limit as any other.
    if (request.has_header("Transfer-Encoding")) {
        if (request.get_header_value_count("Transfer-Encoding") != 1 ||
            !isChunked(request.get_header_value("Transfer-Encoding")))
            return refuse(411, "Content-Length required");
        // Both framings at once is how requests are smuggled past proxies.
        if (request.has_header("Content-Length"))
            return refuse(400, "both Content-Length and Transfer-Encoding");
        return 0;
    }
    if (request.get_header_value_count("Content-Length") != 1)
        return refuse(411, "Content-Length required");
    const std::string text = request.get_header_value("Content-Length");
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (text.empty() || error == std::errc::invalid_argument || end != text.data() + text.size())
        return refuse(400, "bad Content-Length");
    if (error == std::errc::result_out_of_range || length > m_options.maxBytes)
        return refuse(413, "image too large");
    return 0;
}

void UploadService::upload(const httplib::Request& request, httplib::Response& response,
                           const httplib::ContentReader& reader) {
    if (refuseBeforeBody(request, response) != 0)
        return;
    std::string body;
    bool tooLarge = false;
    const bool read = reader([&](const char* data, std::size_t length) {
        // The length was checked, but the count of bytes that arrive is what holds.
        if (body.size() + length > m_options.maxBytes) {
            tooLarge = true;
            return false;
        }
        body.append(data, length);
        return true;
    });
    if (tooLarge)
        return fail(response, 413, "image too large");
    if (!read)
        return fail(response, 400, "incomplete body");

    const std::string key = bearerKey(request);
    const Store::Device device = key.empty() ? Store::Device::unknown : m_store.device(key);
    if (device == Store::Device::unknown) {
        response.set_header("WWW-Authenticate", "Bearer");
        return fail(response, 401, "unknown device key");
    }
    if (device == Store::Device::blocked)
        return fail(response, 403, "uploads are blocked for this device");
    if (!m_uploads.allow(clientAddress(request)))
        return fail(response, 429, "too many uploads from this address");
    if (!isPngContentType(request.get_header_value("Content-Type")))
        return fail(response, 400, "Content-Type must be image/png");
    const auto width = dimension(request, "X-Tavik-Width");
    const auto height = dimension(request, "X-Tavik-Height");
    if (!width || !height)
        return fail(response, 400, "X-Tavik-Width and X-Tavik-Height are required");
    const auto size = pngSize(body);
    if (!size)
        return fail(response, 400, "not a PNG image");
    if (size->width != *width || size->height != *height)
        return fail(response, 400, "image size does not match the headers");
    if (m_options.maxPixels > 0 &&
        static_cast<long long>(size->width) * size->height > m_options.maxPixels)
        return fail(response, 413, "image has too many pixels");

    const Store::AddResult added =
        m_store.addImage(key, body, m_options.dailyLimit, m_options.dailyBytes);
    switch (added.outcome) {
    case Store::Added::dailyLimit:
        return fail(response, 429, "daily upload limit reached");
    case Store::Added::dailyBytes:
        return fail(response, 429, "the service's storage for today is used up");
    case Store::Added::failed:
        return fail(response, 500, "could not store the image");
    case Store::Added::stored:
        break;
    }
    const std::string url = publicUrl() + "/i/" + added.id + ".png";
    response.set_content("{\"id\": " + jsonString(added.id) + ", \"url\": " + jsonString(url) +
                             "}\n",
                         "application/json");
}

void UploadService::serveImage(const httplib::Request& request, httplib::Response& response) {
    const auto file = m_store.imageFile(request.matches[1].str());
    const int fd = file ? ::open(file->c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        return fail(response, 404, "no such image");
    const auto open = std::make_shared<OpenFile>(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return fail(response, 500, "could not read the image");
    // Ids are never reused, so the bytes behind a link never change.
    response.set_header("Cache-Control", "public, max-age=31536000, immutable");
    // Streamed in pieces, so an image costs a buffer, not its size, per answer.
    response.set_content_provider(
        std::size_t(info.st_size), "image/png",
        [open](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            char buffer[64 * 1024];
            const ssize_t n =
                ::pread(open->fd, buffer, std::min(length, sizeof buffer), off_t(offset));
            if (n <= 0)
                return false;
            return sink.write(buffer, std::size_t(n));
        });
}
