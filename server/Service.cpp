#include "Service.h"

#include "Png.h"

#include <httplib.h>

#include <charconv>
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
    case 413:
        return "image too large";
    default:
        return "request failed";
    }
}

bool isPngContentType(const std::string& value) {
    const std::string type = value.substr(0, value.find(';'));
    return type == "image/png";
}

} // namespace

UploadService::UploadService(ServerOptions options)
    : m_options(std::move(options)), m_store(m_options.dataDir),
      m_server(std::make_unique<httplib::SSLServer>(m_options.certFile.c_str(),
                                                    m_options.keyFile.c_str())) {
    if (!m_server->is_valid())
        throw std::runtime_error("cannot use the certificate " + m_options.certFile +
                                 " with the key " + m_options.keyFile);
    SSL_CTX_set_min_proto_version(m_server->ssl_context(), TLS1_2_VERSION);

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
    m_server->Post("/api/register", [this](const httplib::Request& request,
                                           httplib::Response& response,
                                           const httplib::ContentReader& reader) {
        if (request.has_header("Content-Length") || request.has_header("Transfer-Encoding"))
            reader([](const char*, std::size_t) { return true; });
        registerDevice(request, response);
    });
    m_server->Post("/api/upload",
                   [this](const httplib::Request& request, httplib::Response& response) {
                       upload(request, response);
                   });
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

void UploadService::registerDevice(const httplib::Request&, httplib::Response& response) {
    const std::string key = m_store.registerDevice(m_options.keyPrefix);
    response.set_content("{\"key\": " + jsonString(key) + "}\n", "application/json");
}

void UploadService::upload(const httplib::Request& request, httplib::Response& response) {
    const std::string key = bearerKey(request);
    const Store::Device device = key.empty() ? Store::Device::unknown : m_store.device(key);
    if (device == Store::Device::unknown) {
        response.set_header("WWW-Authenticate", "Bearer");
        return fail(response, 401, "unknown device key");
    }
    if (device == Store::Device::blocked)
        return fail(response, 403, "uploads are blocked for this device");
    if (request.body.size() > m_options.maxBytes)
        return fail(response, 413, "image too large");
    if (!isPngContentType(request.get_header_value("Content-Type")))
        return fail(response, 400, "Content-Type must be image/png");
    const auto width = dimension(request, "X-Tavik-Width");
    const auto height = dimension(request, "X-Tavik-Height");
    if (!width || !height)
        return fail(response, 400, "X-Tavik-Width and X-Tavik-Height are required");
    const auto size = pngSize(request.body);
    if (!size)
        return fail(response, 400, "not a PNG image");
    if (size->width != *width || size->height != *height)
        return fail(response, 400, "image size does not match the headers");

    const Store::AddResult added = m_store.addImage(key, request.body, m_options.dailyLimit);
    switch (added.outcome) {
    case Store::Added::dailyLimit:
        return fail(response, 429, "daily upload limit reached");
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
    const auto bytes = m_store.image(request.matches[1].str());
    if (!bytes)
        return fail(response, 404, "no such image");
    // Ids are never reused, so the bytes behind a link never change.
    response.set_header("Cache-Control", "public, max-age=31536000, immutable");
    response.set_content(*bytes, "image/png");
}
