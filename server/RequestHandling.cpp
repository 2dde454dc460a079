// SPDX-License-Identifier: GPL-3.0-or-later
#include "RequestHandling.h"

#include "IpAddress.h"
#include "Png.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace {

// The four-iterator form of equal also compares lengths, so a prefix does not match. The casts are
// needed because tolower is undefined for negative values, which a plain char may hold.
bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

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

HttpResponse json(int status, std::string body) {
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    // nosniff keeps a browser from treating the answer as another type than the one declared.
    response.headers = {{"Content-Type", "application/json"},
                        {"X-Content-Type-Options", "nosniff"}};
    return response;
}

// Refused before its body was read: the unread rest must not be taken for the
// next request.
HttpResponse refusal(int status, const std::string& message) {
    HttpResponse response = errorResponse(status, message);
    response.closeConnection = true;
    return response;
}

// Decimal digits only, as the client sends them.
std::optional<std::uint32_t> dimension(const HttpRequest& request, const char* header) {
    // A repeated header is refused like a missing one, since nothing says which of the values
    // holds.
    if (request.count(header) != 1)
        return std::nullopt;
    const std::string text = request.value(header);
    std::uint32_t value = 0;
    // The whole text must be digits that fit 32 bits and are not zero: "1920" gives 1920, while
    // "", "+5", "12px", "0" and "4294967296" give nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0)
        return std::nullopt;
    return value;
}

// Empty when the header is missing, has another scheme or holds no key after it. refuseUploader()
// takes an empty key for an unknown device without asking the store.
std::string bearerKey(const HttpRequest& request) {
    const std::string value = request.value("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    if (value.size() <= scheme.size() || value.compare(0, scheme.size(), scheme) != 0)
        return {};
    return value.substr(scheme.size());
}

// Parameters after a semicolon are ignored. Without one, find gives npos and substr keeps the
// whole value.
bool isPngContentType(const std::string& value) {
    return value.substr(0, value.find(';')) == "image/png";
}

std::string trimmed(const std::string& text) {
    const auto start = text.find_first_not_of(" \t");
    // Text of blanks alone has no first character to start from, and substr would throw on npos.
    if (start == std::string::npos)
        return {};
    return text.substr(start, text.find_last_not_of(" \t") + 1 - start);
}

// An empty field names no coding, so it counts as identity.
bool isIdentity(const std::string& encoding) {
    const std::string value = trimmed(encoding);
    return value.empty() || sameName(value, "identity");
}

// Looks at each Content-Encoding field, since a coding could stand in a second one behind an
// "identity".
bool hasEncodedBody(const HttpRequest& request) {
    for (std::size_t i = 0; i < request.count("Content-Encoding"); ++i) {
        if (!isIdentity(request.value("Content-Encoding", i)))
            return true;
    }
    return false;
}

// How much of a body past the limit is read and dropped to answer 413 at its
// end; a longer one has its connection closed.
constexpr std::size_t overLimitSlack = 1024 * 1024;

constexpr const char* busyMessage = "the service is busy; try again shortly";

// Tavik sends under ten; proxies add a few.
constexpr std::size_t maxHeaderCount = 64;

// Registration and images take no body (Tavik sends an empty one); one sent
// anyway would be read and dropped for as long as it lasts, holding the
// connection.
std::optional<HttpResponse> refuseBody(const HttpRequest& request) {
    // A Transfer-Encoding field counts as a body whatever its value, and so does a Content-Length
    // other than a plain "0". With neither field the request has no body.
    bool hasBody = request.count("Transfer-Encoding") > 0;
    for (std::size_t i = 0; i < request.count("Content-Length"); ++i)
        hasBody = hasBody || trimmed(request.value("Content-Length", i)) != "0";
    if (hasBody)
        return refusal(413, "this request takes no body");
    return std::nullopt;
}

// A back-end that cannot be reached answers for a moment only; the client
// tries again, and a load balancer's next instance may do better.
HttpResponse unavailable(bool close) {
    // `close` is true while the body is still unread, as from begin(), and false from finish(),
    // where the connection can carry on.
    HttpResponse response = errorResponse(503, "the service's storage cannot be reached just now");
    response.headers.emplace_back("Retry-After", "5");
    response.closeConnection = close;
    return response;
}

enum class Route { registration, upload, image, health, none };

// Depends on method and path alone, so begin(), receive() and finish() can each work out the route
// again and agree. `imageId` is written only for Route::image.
Route routeOf(const HttpRequest& request, std::string* imageId = nullptr) {
    if (request.method == "POST" && request.path == "/api/register")
        return Route::registration;
    if (request.method == "POST" && request.path == "/api/upload")
        return Route::upload;
    if ((request.method == "GET" || request.method == "HEAD") && request.path == "/healthz")
        return Route::health;
    constexpr std::string_view prefix = "/i/";
    constexpr std::string_view suffix = ".png";
    const std::string& path = request.path;
    // The size must exceed prefix and suffix together, 3 + 4 = 7, so that "/i/.png" is not an
    // image with an empty id. In "/i/ab.png", 9 characters long, the id is the 2 characters from
    // position 3.
    if ((request.method == "GET" || request.method == "HEAD") &&
        path.size() > prefix.size() + suffix.size() && path.starts_with(prefix) &&
        path.ends_with(suffix)) {
        const std::string id =
            path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
        // An id is a single path segment.
        if (id.find('/') != std::string::npos)
            return Route::none;
        if (imageId)
            *imageId = id;
        return Route::image;
    }
    return Route::none;
}

// The status that refuses an upload from its headers alone; nothing when none does.
std::optional<HttpResponse> refuseUploadHeaders(const HttpRequest& request, std::size_t maxBytes) {
    // Refused unread: it would inflate, to any size, before a check could see it.
    if (hasEncodedBody(request))
        return refusal(415, "Content-Encoding must be identity");
    // A chunked body is read against the same running limit as any other.
    if (request.count("Transfer-Encoding") > 0) {
        // Only a single field holding just "chunked" is accepted; a list such as "gzip, chunked"
        // is refused too.
        if (request.count("Transfer-Encoding") != 1 ||
            !sameName(trimmed(request.value("Transfer-Encoding")), "chunked"))
            return refusal(411, "Content-Length required");
        // Both framings at once is how requests are smuggled past proxies.
        if (request.count("Content-Length") > 0)
            return refusal(400, "both Content-Length and Transfer-Encoding");
        // No size is known yet, so receive() enforces maxBytes as the pieces arrive.
        return std::nullopt;
    }
    // Two Content-Length fields are refused even when they agree.
    if (request.count("Content-Length") != 1)
        return refusal(411, "Content-Length required");
    const std::string text = request.value("Content-Length");
    std::size_t length = 0;
    // On overflow from_chars still steps over all the digits, so a number too large for size_t
    // passes the syntax check and gets 413 below. "-1" and "12a" get 400.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (text.empty() || error == std::errc::invalid_argument || end != text.data() + text.size())
        return refusal(400, "bad Content-Length");
    if (error == std::errc::result_out_of_range || length > maxBytes)
        return refusal(413, "image too large");
    return std::nullopt;
}

} // namespace

// Lets callers insist on exactly one field, which value() alone cannot show.
std::size_t HttpRequest::count(std::string_view name) const {
    return std::size_t(std::count_if(headers.begin(), headers.end(), [name](const auto& field) {
        return sameName(field.first, name);
    }));
}

std::string HttpRequest::value(std::string_view name, std::size_t index) const {
    for (const auto& [fieldName, fieldValue] : headers) {
        // The index falls only on a field whose name matches, because && skips the decrement
        // otherwise; index 1 therefore gives the second field of that name. A field that is absent
        // and one that is empty both give an empty string.
        if (sameName(fieldName, name) && index-- == 0)
            return fieldValue;
    }
    return {};
}

HttpResponse errorResponse(int status, const std::string& message) {
    return json(status, "{\"error\": " + jsonString(message) + "}\n");
}

// Takes all of `bytes` or nothing.
bool BodyBudget::take(std::size_t bytes) {
    std::size_t used = m_used.load();
    do {
        // Written as a subtraction so that the sum cannot overflow: with a limit of 100 and 70
        // used, taking 40 fails because 70 > 60. When another thread changes the count first, the
        // exchange reloads `used` and the limit is tested again.
        if (bytes > m_limit || used > m_limit - bytes)
            return false;
    } while (!m_used.compare_exchange_weak(used, used + bytes));
    return true;
}

// `total` is the size to be covered in all, not an addition: after reserve(30), reserve(50) takes
// 20 more, and reserve(40) then takes nothing. On failure the earlier reservation stands, and
// release() still gives it back.
bool RequestBody::reserve(BodyBudget& budget, std::size_t total) {
    if (total <= m_reserved)
        return true;
    if (!budget.take(total - m_reserved))
        return false;
    m_budget = &budget;
    m_reserved = total;
    return true;
}

void RequestBody::release() {
    // Swapping with an empty string frees the buffer, where clear() would keep its capacity. It
    // comes before the budget is given back, so that the budget never counts memory as free while
    // it is still held.
    std::string().swap(bytes);
    if (m_budget)
        m_budget->giveBack(m_reserved);
    // Reset so that a second release() gives nothing back twice.
    m_budget = nullptr;
    m_reserved = 0;
}

RequestHandler::RequestHandler(const ServerOptions& options, Store& store,
                               AddressLimiter& registrations, AddressLimiter& uploads,
                               BodyBudget& bodyBudget)
    : m_options(options), m_store(store), m_registrations(registrations), m_uploads(uploads),
      m_bodyBudget(bodyBudget) {}

// A configured URL is used as it stands and the port ignored. Otherwise a colon in the host marks
// an IPv6 address, which needs brackets to keep it apart from the port.
std::string RequestHandler::publicUrl(const ServerOptions& options, int port) {
    if (!options.publicUrl.empty())
        return options.publicUrl;
    const bool v6 = options.host.find(':') != std::string::npos;
    return "https://" + (v6 ? "[" + options.host + "]" : options.host) + ":" + std::to_string(port);
}

// An answer returned here refuses the request with its body unread; nothing returned means go on.
// The body then goes through receive() piece by piece, and finish() gives the answer.
std::optional<HttpResponse> RequestHandler::begin(const HttpRequest& request,
                                                  RequestBody& body) const {
    try {
        return beginChecked(request, body);
    } catch (const StoreUnavailable&) {
        // The body is unread: the connection cannot carry another request.
        return unavailable(true);
    }
}

std::optional<HttpResponse> RequestHandler::beginChecked(const HttpRequest& request,
                                                         RequestBody& body) const {
    // Checked first, because each header lookup that follows walks the whole list.
    if (request.headers.size() > maxHeaderCount)
        return refusal(431, "too many header fields");
    switch (routeOf(request)) {
    case Route::upload:
        return beginUpload(request, body);
    case Route::registration:
        if (hasEncodedBody(request))
            return refusal(415, "Content-Encoding must be identity");
        return refuseBody(request);
    case Route::image:
    case Route::health:
        return refuseBody(request);
    case Route::none:
        break;
    }
    // The connection stays open unless a body was announced, which would otherwise be read as the
    // next request.
    HttpResponse notFound = errorResponse(404, "not found");
    notFound.closeConnection =
        request.count("Content-Length") > 0 || request.count("Transfer-Encoding") > 0;
    return notFound;
}

std::optional<HttpResponse> RequestHandler::receive(const HttpRequest& request, RequestBody& body,
                                                    std::string_view piece) const {
    // Only uploads keep what arrives; the pieces of other routes are dropped.
    if (routeOf(request) != Route::upload)
        return std::nullopt;
    // Content-Length was checked, but the count of bytes that arrive is what holds.
    if (body.overLimit || body.bytes.size() + piece.size() > m_options.maxBytes) {
        // The flag has to stay set: the buffer is emptied here, so by size alone the next piece
        // would seem to fit again. `dropped` counts from the piece that crossed the limit, and
        // finish() gives the 413 if the body ends within the slack.
        body.overLimit = true;
        body.dropped += piece.size();
        std::string().swap(body.bytes);
        if (body.dropped > overLimitSlack)
            return refusal(413, "image too large");
        return std::nullopt;
    }
    // A chunked body takes from the budget as it grows; one with a length took it all in begin().
    if (!body.reserve(m_bodyBudget, body.bytes.size() + piece.size()))
        return refusal(503, busyMessage);
    // At the first piece the buffer is made as large as the declared length, so it need not be
    // regrown and copied. begin() has checked that length, and its budget is already taken.
    if (body.bytes.empty() && request.count("Content-Length") == 1)
        body.bytes.reserve(std::min<std::size_t>(
            m_options.maxBytes,
            std::strtoull(request.value("Content-Length").c_str(), nullptr, 10)));
    body.bytes.append(piece);
    return std::nullopt;
}

HttpResponse RequestHandler::finish(const HttpRequest& request, RequestBody& body) {
    try {
        return finishChecked(request, body);
    } catch (const StoreUnavailable&) {
        // The exception skipped the release in finishChecked(), so the body's memory and budget
        // are given back here.
        body.release();
        return unavailable(false);
    }
}

HttpResponse RequestHandler::finishChecked(const HttpRequest& request, RequestBody& body) {
    std::string imageId;
    switch (routeOf(request, &imageId)) {
    case Route::registration:
        return registerDevice(request);
    case Route::upload: {
        // The buffer was emptied when the limit was crossed, so there is nothing left to check or
        // store.
        if (body.overLimit)
            return refusal(413, "image too large");
        HttpResponse answer = upload(request, body);
        // Released before the answer is returned, so a slow client reading it does not hold the
        // budget.
        body.release();
        return answer;
    }
    case Route::image:
        return serveImage(imageId);
    case Route::health:
        // A StoreUnavailable thrown from here becomes a 503 in finish().
        m_store.checkReachable();
        return json(200, "{\"status\": \"ok\"}\n");
    case Route::none:
        break;
    }
    return errorResponse(404, "not found");
}

// The forwarded header counts only when the peer is the configured proxy; from others it is
// ignored, since a client could write any address there to get round the limits.
std::string RequestHandler::clientAddress(const HttpRequest& request) const {
    if (m_options.trustedProxy.empty() ||
        !isSameIpAddress(request.peerAddress, m_options.trustedProxy) ||
        request.count("X-Forwarded-For") == 0)
        return request.peerAddress;
    // The proxy appends the address it saw last; what comes before is the client's word.
    const std::string list = request.value("X-Forwarded-For", request.count("X-Forwarded-For") - 1);
    // For "a, b" this gives "b". Together with picking the last field above, it finds the proxy's
    // own entry whether it extended the list or added a field.
    const auto comma = list.rfind(',');
    const std::string last = trimmed(comma == std::string::npos ? list : list.substr(comma + 1));
    return last.empty() ? request.peerAddress : last;
}

HttpResponse RequestHandler::registerDevice(const HttpRequest& request) {
    // The handler's own limiter comes first, so a request it refuses is not counted in the store.
    if (!m_registrations.allow(clientAddress(request)) ||
        !m_store.allowAddress("registrations", clientAddress(request),
                              m_options.addressRegistrations))
        return errorResponse(429, "too many registrations from this address");
    const std::string key = m_store.registerDevice(m_options.keyPrefix);
    return json(200, "{\"key\": " + jsonString(key) + "}\n");
}

// Runs twice for an upload: from beginUpload() before the body is read, and again from upload()
// once it is there, so a device blocked in the meantime is still refused. It leaves
// closeConnection alone, because only the first caller has an unread body.
std::optional<HttpResponse> RequestHandler::refuseUploader(const HttpRequest& request) const {
    const std::string key = bearerKey(request);
    const Store::Device device = key.empty() ? Store::Device::unknown : m_store.device(key);
    if (device == Store::Device::unknown) {
        HttpResponse response = errorResponse(401, "unknown device key");
        // HTTP requires a 401 to name the scheme that is expected.
        response.headers.emplace_back("WWW-Authenticate", "Bearer");
        return response;
    }
    if (device == Store::Device::blocked)
        return errorResponse(403, "uploads are blocked for this device");
    if (!isPngContentType(request.value("Content-Type")))
        return errorResponse(400, "Content-Type must be image/png");
    const auto width = dimension(request, "X-Tavik-Width");
    const auto height = dimension(request, "X-Tavik-Height");
    if (!width || !height)
        return errorResponse(400, "X-Tavik-Width and X-Tavik-Height are required");
    // The image must match these, so they judge its pixel count before it is read.
    if (m_options.maxPixels > 0 && static_cast<long long>(*width) * *height > m_options.maxPixels)
        return errorResponse(413, "image has too many pixels");
    return std::nullopt;
}

// Everything the header fields can decide is decided before the body is read:
// a body is only ever held for a request that may be stored.
std::optional<HttpResponse> RequestHandler::beginUpload(const HttpRequest& request,
                                                        RequestBody& body) const {
    // This needs no store, so it comes before the device lookup. The address limits come after
    // both, so a request refused for its headers or its key does not use up the address's
    // allowance.
    if (auto refused = refuseUploadHeaders(request, m_options.maxBytes))
        return refused;
    if (auto refused = refuseUploader(request)) {
        refused->closeConnection = true;
        return refused;
    }
    if (!m_uploads.allow(clientAddress(request)) ||
        !m_store.allowAddress("uploads", clientAddress(request), m_options.addressUploads))
        return refusal(429, "too many uploads from this address");
    // The whole declared length is taken now, so an upload with a length cannot run out of budget
    // halfway. A chunked one takes nothing here.
    if (request.count("Content-Length") == 1 &&
        !body.reserve(m_bodyBudget,
                      std::strtoull(request.value("Content-Length").c_str(), nullptr, 10)))
        return refusal(503, busyMessage);
    return std::nullopt;
}

HttpResponse RequestHandler::upload(const HttpRequest& request, RequestBody& body) {
    if (auto refused = refuseUploader(request))
        return std::move(*refused);
    const auto size = pngSize(body.bytes);
    if (!size)
        return errorResponse(400, "not a PNG image");
    // Dereferencing is sound because refuseUploader() has already answered when either header is
    // missing or malformed. The comparison matters because the pixel limit was judged on the
    // headers' numbers, not on the image.
    if (size->width != *dimension(request, "X-Tavik-Width") ||
        size->height != *dimension(request, "X-Tavik-Height"))
        return errorResponse(400, "image size does not match the headers");
    const std::string key = bearerKey(request);

    const Store::AddResult added =
        m_store.addImage(key, body.bytes, m_options.dailyLimit, m_options.dailyBytes);
    // Only `stored` goes on to the link below.
    switch (added.outcome) {
    case Store::Added::dailyLimit:
        return errorResponse(429, "daily upload limit reached");
    case Store::Added::dailyBytes:
        return errorResponse(429, "the service's storage for today is used up");
    case Store::Added::failed:
        return errorResponse(500, "could not store the image");
    case Store::Added::stored:
        break;
    }
    // The path has to keep the prefix and suffix that routeOf() takes apart, or the link would
    // lead to a 404.
    const std::string url = publicUrl(m_options, m_port) + "/i/" + added.id + ".png";
    return json(200, "{\"id\": " + jsonString(added.id) + ", \"url\": " + jsonString(url) + "}\n");
}

HttpResponse RequestHandler::serveImage(const std::string& id) {
    const ImageObjects::Opened opened = m_store.openImage(id);
    // Out of file descriptors, or a store that cannot be reached: the image
    // may exist, and a cache must not remember it as gone.
    if (opened.outcome == ImageObjects::Opened::Outcome::unavailable)
        return errorResponse(503, "cannot open the image just now");
    if (opened.outcome == ImageObjects::Opened::Outcome::missing)
        return errorResponse(404, "no such image");
    HttpResponse response;
    response.headers = {{"Content-Type", "image/png"},
                        {"X-Content-Type-Options", "nosniff"},
                        // Ids are never reused, so the bytes behind a link never change.
                        {"Cache-Control", "public, max-age=31536000, immutable"}};
    // Passes on the open descriptor and size, so the image is not read into memory here.
    response.file = {opened.fd, opened.size};
    return response;
}
