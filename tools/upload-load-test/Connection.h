// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

// One TLS connection to the service on loopback, made with blocking sockets
// whose every call gives up after a time-out, so that a starved service shows
// up as a time-out here rather than as a hung load test.
class Connection final {
public:
    // `from` is the local address to bind to (127.0.0.x), so that hostile
    // clients count apart from the normal ones.
    Connection(SSL_CTX* context, const std::string& from, int port,
               std::chrono::milliseconds timeout);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return m_ssl != nullptr; }
    bool send(std::string_view data);
    // True when the service has sent something (an answer or its close) yet.
    bool hasAnswer() const;
    // The status of the answer, its body in `body`; 0 when the connection
    // closed first, -1 on a time-out.
    int readAnswer(std::string* body = nullptr);
    // Sends `head`, then what `next` gives, piece after piece, until it gives
    // an empty one, the service answers or the sending fails; then reads the
    // answer as readAnswer() does. `sent` counts the bytes that went out.
    int sendUntilAnswer(std::string_view head, const std::function<std::string()>& next,
                        std::size_t* sent = nullptr);

private:
    int m_fd = -1;
    SSL* m_ssl = nullptr;
};

// A plain TCP connection from `from` that never says anything; -1 when it failed.
int openIdleSocket(const std::string& from, int port);

// The value of the string member `name` of an answer as the service writes it
// (`"name": "value"`, no escapes); empty when there is none.
std::string jsonMember(const std::string& json, const std::string& name);

// Gives `total` bytes made of `unit` over and over, in pieces of about 1 MiB,
// then empty pieces.
std::function<std::string()> repeatedPieces(std::string unit, std::size_t total);
