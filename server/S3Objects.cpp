// SPDX-License-Identifier: GPL-3.0-or-later
#include "S3Objects.h"

#include "Metadata.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace {

// Reaching the store, and hearing from it, may take this long; a transfer
// slower than lowSpeedBytes a second for lowSpeedSeconds is given up.
constexpr long connectTimeoutMs = 3000;
// Covers the whole request, connecting included. The sweep in Service.cpp gives up uploads after
// ten minutes on the strength of this bound, so it must stay far below that.
constexpr long transferTimeoutMs = 60'000;
constexpr long lowSpeedBytes = 16 * 1024;
constexpr long lowSpeedSeconds = 5;
// Idle handles kept, each with its open connection.
constexpr std::size_t keptHandles = 16;

// Sent with the requests that have no body, by remove(), open() and checkReachable(), so that none
// of them has to compute it.
const char* const emptyPayloadHash =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Lowercase hex, the high half of each byte first: 0x3f gives "3f", and the 32 bytes give 64
// characters.
std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 15];
    }
    return out;
}

bool isLoopbackHost(const std::string& host) {
    in_addr v4{};
    return host == "localhost" || host == "[::1]" ||
           (::inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127);
}

// libcurl is set up once for the whole process, before any thread uses it.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// `status` counts only when `code` is CURLE_OK; it stays 0 when no answer came at all.
struct Reply {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string error;
};

// Claims every byte as handled. Without a write function libcurl would print the answer's body to
// standard output.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// `fd` points to the descriptor, so that int must live until the transfer ends. One write() may
// take only part of the data, hence the loop; any return other than the full count makes libcurl
// stop.
std::size_t toFile(char* data, std::size_t size, std::size_t count, void* fd) {
    const std::size_t total = size * count;
    std::size_t done = 0;
    while (done < total) {
        const ssize_t n = ::write(*static_cast<int*>(fd), data + done, total - done);
        if (n <= 0)
            return 0; // ends the transfer with CURLE_WRITE_ERROR
        done += std::size_t(n);
    }
    return total;
}

} // namespace

class S3Objects::Handle final {
public:
    Handle() : m_curl(curl_easy_init()) {
        if (!m_curl)
            throw std::runtime_error("libcurl: out of memory");
    }
    ~Handle() { curl_easy_cleanup(m_curl); }
    CURL* get() const { return m_curl; }

private:
    CURL* m_curl;
};

// The signing string is built from m_location because the `location` parameter has been moved from
// by then; this relies on m_location being declared before m_signing.
S3Objects::S3Objects(Location location, std::string accessKey, std::string secretKey,
                     std::uint64_t maxBytes, std::filesystem::path spoolDir)
    : m_location(std::move(location)), m_credentials(accessKey + ":" + secretKey),
      m_signing("aws:amz:" + m_location.region + ":s3"), m_maxBytes(maxBytes),
      m_spoolDir(std::move(spoolDir)) {
    // Runs once, when the first S3Objects is constructed, and so before take() can create any curl
    // handle.
    static const CurlGlobal global;
}

// Defined here because destroying m_idle needs the complete Handle, which the header only
// declares.
S3Objects::~S3Objects() = default;

// Hands out an idle handle, or a new one when there is none, so no caller waits for another's
// transfer and the number in use is not bounded here. The lock covers the list alone.
std::unique_ptr<S3Objects::Handle> S3Objects::take() {
    {
        const std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            auto handle = std::move(m_idle.back());
            m_idle.pop_back();
            // Without this the last request's options would carry over: a fetch could go out as a
            // DELETE, or libcurl could use pointers to a body or descriptor long gone.
            curl_easy_reset(handle->get()); // keeps its connections
            return handle;
        }
    }
    return std::make_unique<Handle>();
}

// Past keptHandles the handle is destroyed instead, which closes its connections.
void S3Objects::giveBack(std::unique_ptr<Handle> handle) {
    const std::lock_guard lock(m_mutex);
    if (m_idle.size() < keptHandles)
        m_idle.push_back(std::move(handle));
}

// With bucket "pics", prefix "a/" and id "x" the path is /pics/a/x.png. Nothing is escaped here;
// the prefix brings its own trailing slash.
std::string S3Objects::url(const std::string& id) const {
    return m_location.endpoint + "/" + m_location.bucket + "/" + m_location.prefix + id + ".png";
}

namespace {

// One signed request on `curl`, its headers in `headers`.
Reply perform(CURL* curl, const std::string& url, const std::string& credentials,
              const std::string& signing, const std::string& payloadHash,
              curl_slist* extraHeaders = nullptr) {
    char error[CURL_ERROR_SIZE] = {};
    // The list passed in is taken over, and freed below with the header added to it.
    curl_slist* headers = extraHeaders;
    // No "Expect:" to take curl's own away: its signature would name that
    // header, which is never sent, and the store would refuse it.
    headers = curl_slist_append(headers, ("x-amz-content-sha256: " + payloadHash).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERPWD, credentials.c_str());
    curl_easy_setopt(curl, CURLOPT_AWS_SIGV4, signing.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // Keeps libcurl from using signals for its time-outs, which would not be safe with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, transferTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, lowSpeedBytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds);
    curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
    Reply reply;
    reply.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.error = error[0] ? error : curl_easy_strerror(reply.code);
    // The handle outlives this call in the idle list, while the header list and the error buffer
    // do not, so it must not keep pointing at them.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(headers);
    return reply;
}

// A reply that says the store is down or overloaded, rather than that the
// request was wrong.
bool isPassing(const Reply& reply) {
    return reply.code != CURLE_OK || reply.status >= 500 || reply.status == 429;
}

} // namespace

// True once stored, false when the store refuses the request itself (a 403, say), and
// StoreUnavailable when trying later may help (no answer, 429, 5xx).
bool S3Objects::put(const std::string& id, const std::string& bytes) {
    auto handle = take();
    CURL* curl = handle->get();
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
    // libcurl does not copy these bytes; `bytes` has to stay unchanged until perform() returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, bytes.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bytes.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    // The store checks the bytes it got against this signed hash.
    const Reply reply = perform(curl, url(id), m_credentials, m_signing, sha256Hex(bytes),
                                curl_slist_append(nullptr, "Content-Type: image/png"));
    // Given back before the reply is judged, so that the throw below does not cost a reusable
    // connection.
    giveBack(std::move(handle));
    if (reply.code == CURLE_OK && reply.status == 200)
        return true;
    if (isPassing(reply))
        throw StoreUnavailable(
            "the object store: " +
            (reply.code != CURLE_OK ? reply.error : "HTTP " + std::to_string(reply.status)));
    std::fprintf(stderr, "tavik-upload-server: the object store refused a PUT: HTTP %ld\n",
                 reply.status);
    return false;
}

// Unlike put(), an unreachable store gives false here, not StoreUnavailable. An object already
// gone counts as removed, so a removal can be repeated.
bool S3Objects::remove(const std::string& id) {
    auto handle = take();
    curl_easy_setopt(handle->get(), CURLOPT_CUSTOMREQUEST, "DELETE");
    curl_easy_setopt(handle->get(), CURLOPT_WRITEFUNCTION, discard);
    const Reply reply = perform(handle->get(), url(id), m_credentials, m_signing, emptyPayloadHash);
    giveBack(std::move(handle));
    // S3 answers 204 whether or not the object was there.
    return reply.code == CURLE_OK &&
           (reply.status == 204 || reply.status == 200 || reply.status == 404);
}

ImageObjects::Opened S3Objects::open(const std::string& id) {
    // An unnamed file: it goes with its descriptor, however the answer ends.
    int fd = ::open(m_spoolDir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return {Opened::Outcome::unavailable};
    auto handle = take();
    CURL* curl = handle->get();
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, toFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fd);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_maxBytes));
    const Reply reply = perform(curl, url(id), m_credentials, m_signing, emptyPayloadHash);
    giveBack(std::move(handle));
    // The file began empty, so the offset after the last write is the number of bytes fetched.
    const off_t size = reply.code == CURLE_OK ? ::lseek(fd, 0, SEEK_CUR) : -1;
    // Rewound so that reading starts at the first byte; from here the caller owns the descriptor.
    // An error answer's body was spooled as well, and goes when the file is closed below.
    if (reply.code == CURLE_OK && reply.status == 200 && size >= 0 && ::lseek(fd, 0, SEEK_SET) == 0)
        return {Opened::Outcome::found, fd, std::uint64_t(size)};
    ::close(fd);
    if (reply.code == CURLE_OK && reply.status == 404)
        return {Opened::Outcome::missing};
    return {Opened::Outcome::unavailable};
}

// A HEAD request for the bucket itself. Anything but 200 throws, so a refusal such as 403 counts
// as a failure here too.
void S3Objects::checkReachable() {
    auto handle = take();
    curl_easy_setopt(handle->get(), CURLOPT_NOBODY, 1L);
    const Reply reply = perform(handle->get(), m_location.endpoint + "/" + m_location.bucket,
                                m_credentials, m_signing, emptyPayloadHash);
    giveBack(std::move(handle));
    if (reply.code != CURLE_OK || reply.status != 200)
        throw StoreUnavailable(
            "the object store: " +
            (reply.code != CURLE_OK ? reply.error : "HTTP " + std::to_string(reply.status)));
}

bool S3Objects::parseUrl(const std::string& text, Location& location) {
    constexpr std::string_view scheme = "s3://";
    if (!text.starts_with(scheme))
        return false;
    const std::string rest = text.substr(scheme.size());
    const auto slash = rest.find('/');
    const std::string bucket = rest.substr(0, slash);
    std::string prefix = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    // Bucket names as S3 allows them; a prefix of plain characters only, so
    // that no path needs escaping.
    if (bucket.size() < 3 || bucket.size() > 63)
        return false;
    for (const char c : bucket)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    if (prefix.size() > 200 || prefix.starts_with('/') || prefix.find("//") != std::string::npos)
        return false;
    for (const char c : prefix)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.' || c == '/'))
            return false;
    // url() puts the id straight after the prefix, so without this slash "a/b" and id "x" would
    // become "a/bx.png".
    if (!prefix.empty() && !prefix.ends_with('/'))
        prefix += '/';
    location.bucket = bucket;
    location.prefix = prefix;
    return true;
}

bool S3Objects::isAllowedEndpoint(const std::string& endpoint) {
    const bool https = endpoint.starts_with("https://");
    if (!https && !endpoint.starts_with("http://"))
        return false;
    const std::string authority = endpoint.substr(https ? 8 : 7);
    if (authority.empty() || authority.find_first_of("/?#@ ") != std::string::npos)
        return false;
    if (https)
        return true;
    // Plain HTTP would show every image to the network; only on this host.
    std::string host = authority;
    if (host.starts_with('[')) {
        // "[::1]:9000" becomes "[::1]"; cutting at the first colon would leave only "[". With no
        // ']' the find gives npos, npos + 1 wraps to 0, and the empty host is refused.
        host = host.substr(0, host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    return isLoopbackHost(host);
}
