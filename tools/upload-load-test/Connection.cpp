// SPDX-License-Identifier: GPL-3.0-or-later
#include "Connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Drives raw HTTP/1 exchanges over blocking TLS sockets on loopback, and supplies request bodies
// and a small reader for the answers. A socket is bound to the caller's local address and given
// its time-outs before it connects; the TLS handshake then runs on top of it. From there a request
// goes out through send(), hasAnswer() looks for an early reply between pieces, and readAnswer()
// collects the status and body. A null m_ssl marks a connection that never came up, and the
// methods check it before they touch the socket.
int connectFrom(const std::string& from, int port, std::chrono::milliseconds timeout) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Splits milliseconds into seconds and microseconds: 2500 ms gives 2 s and 500000 µs.
    const timeval limit{static_cast<time_t>(timeout.count() / 1000),
                        static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
    // SO_SNDTIMEO bounds connect() too.
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The port stays 0, so the kernel picks a free one and many connections can share one local
    // address.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(std::uint16_t(port));
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

Connection::Connection(SSL_CTX* context, const std::string& from, int port,
                       std::chrono::milliseconds timeout)
    : m_fd(connectFrom(from, port, timeout)) {
    if (m_fd < 0)
        return;
    m_ssl = SSL_new(context);
    SSL_set_fd(m_ssl, m_fd);
    // After a failed handshake only the TLS object goes. The descriptor stays in m_fd for the
    // destructor to close, since SSL_set_fd() does not hand over its ownership.
    if (SSL_connect(m_ssl) != 1) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
}

Connection::~Connection() {
    if (m_ssl)
        SSL_free(m_ssl);
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Connection::send(std::string_view data) {
    while (m_ssl && !data.empty()) {
        // SSL_write() takes an int length, so at most 1 MiB is offered per call, and the view then
        // moves on by what was really taken. On failure, earlier parts of the data may already
        // have gone out.
        const int n =
            SSL_write(m_ssl, data.data(), int(std::min<std::size_t>(data.size(), 1 << 20)));
        if (n <= 0)
            return false;
        data.remove_prefix(std::size_t(n));
    }
    return m_ssl != nullptr;
}

bool Connection::hasAnswer() const {
    if (!m_ssl)
        return true;
    pollfd p{m_fd, POLLIN, 0};
    // Bytes that OpenSSL has already decrypted no longer show up in poll(), so they are asked for
    // first.
    if (SSL_pending(m_ssl) == 0 && ::poll(&p, 1, 0) <= 0)
        return false;
    // Readable may mean no more than a TLS 1.3 session ticket: peek without waiting.
    const int flags = ::fcntl(m_fd, F_GETFL);
    ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
    char byte = 0;
    const int n = SSL_peek(m_ssl, &byte, 1);
    // Fetched before the flags are put back, because SSL_get_error() depends on the state left by
    // the peek. A want-read result means no application data yet; data, a close or an error all
    // count as an answer.
    const int error = n > 0 ? SSL_ERROR_NONE : SSL_get_error(m_ssl, n);
    ::fcntl(m_fd, F_SETFL, flags);
    return error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE;
}

int Connection::readAnswer(std::string* body) {
    if (!m_ssl)
        return 0;
    std::string data;
    char buffer[16 * 1024];
    std::size_t headerEnd = std::string::npos;
    long long length = -1;
    for (;;) {
        if (headerEnd == std::string::npos) {
            headerEnd = data.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                const auto at = data.find("\r\nContent-Length:");
                const auto atLower = data.find("\r\ncontent-length:");
                const auto field = at < headerEnd ? at : atLower < headerEnd ? atLower : data.npos;
                // 17 is the length of the line break plus the field name and colon; atoll() skips
                // the space after it. Without this field length stays -1 and reading goes on until
                // the peer closes or the time-out strikes.
                if (field != data.npos)
                    length = std::atoll(data.c_str() + field + 17);
            }
        }
        if (headerEnd != std::string::npos && length >= 0 &&
            data.size() >= headerEnd + 4 + std::size_t(length))
            break;
        const int n = SSL_read(m_ssl, buffer, sizeof buffer);
        if (n <= 0) {
            const bool timedOut = SSL_get_error(m_ssl, n) == SSL_ERROR_SYSCALL &&
                                  (errno == EAGAIN || errno == EWOULDBLOCK);
            // A time-out counts as one only while the headers are incomplete; later the status is
            // known and is returned with whatever part of the body came.
            if (timedOut && headerEnd == std::string::npos)
                return -1;
            break;
        }
        data.append(buffer, std::size_t(n));
    }
    if (data.rfind("HTTP/1.", 0) != 0 || data.size() < 12)
        return 0;
    if (body && headerEnd != std::string::npos)
        *body = data.substr(headerEnd + 4);
    // In "HTTP/1.1 413" the status starts at offset 9 and ends at 12, hence the minimum size
    // above.
    return std::atoi(data.c_str() + 9);
}

int Connection::sendUntilAnswer(std::string_view head, const std::function<std::string()>& next,
                                std::size_t* sent) {
    std::size_t count = 0;
    bool open = send(head);
    count += open ? head.size() : 0;
    while (open && !hasAnswer()) {
        const std::string piece = next();
        if (piece.empty())
            break;
        open = send(piece);
        // A piece counts only when it was sent whole, so a failure midway leaves its bytes out of
        // the total.
        count += open ? piece.size() : 0;
    }
    if (sent)
        *sent = count;
    // Also runs after a failed send, as the service may have answered before it closed.
    return readAnswer();
}

// The caller owns the descriptor and has to close it.
int openIdleSocket(const std::string& from, int port) {
    return connectFrom(from, port, std::chrono::seconds(2));
}

std::function<std::string()> repeatedPieces(std::string unit, std::size_t total) {
    const std::size_t perPiece = std::max<std::size_t>(1, (1 << 20) / unit.size());
    std::string piece;
    for (std::size_t i = 0; i < perPiece; ++i)
        piece += unit;
    // The count of bytes left lives in the closure, so each copy of the function counts down by
    // itself. With a 3-byte unit a piece has 1048575 bytes; a total of 2000000 gives that, then
    // 951425, then empty strings.
    return [piece, left = total]() mutable {
        if (left == 0)
            return std::string();
        const std::size_t n = std::min(left, piece.size());
        left -= n;
        return piece.substr(0, n);
    };
}

std::string jsonMember(const std::string& json, const std::string& name) {
    const std::string opening = "\"" + name + "\": \"";
    const auto start = json.find(opening);
    if (start == std::string::npos)
        return {};
    const auto valueStart = start + opening.size();
    // For {"id": "ab12"} and id the value starts at 8 and the next quote is at 12, which gives
    // ab12.
    return json.substr(valueStart, json.find('"', valueStart) - valueStart);
}
