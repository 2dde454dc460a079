// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AddressLimiter.h"
#include "Options.h"
#include "Store.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the service answers, apart from the HTTP library that carries it.
//
// A caller (the connection layer, a test, a fuzzer) feeds one request in three
// steps:
//   1. begin() once its request line and header fields are in, before any of
//      its body is read; an answer there is final and the body is never read
//      (with Expect: 100-continue it is never even sent);
//   2. receive() with each piece of the body, in order, as it arrives, for as
//      long as it gives no answer; an answer there is final too (libmicrohttpd
//      cannot answer in the middle of a body and closes the connection instead);
//   3. finish() once the body is complete (at once when there is none).
// The request holds the method, the path as sent (still percent-encoded,
// without the query), every header field in the order received (repeated
// names repeated) and the TCP peer's address. Nothing in it has been checked.
// Every answer carries all its header fields; `closeConnection` says the
// connection must not be reused (the unread body would be taken for the next
// request). An image answer names an open file in `file`, which the caller
// then owns and must close.

struct HttpRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string peerAddress;

    // Names compare without regard to case.
    std::size_t count(std::string_view name) const;
    // The `index`th field called `name`; empty when there is none.
    std::string value(std::string_view name, std::size_t index = 0) const;
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    struct File {
        int fd = -1;
        std::uint64_t size = 0;
    };
    File file; // when fd >= 0, the body is this file rather than `body`
    bool closeConnection = false;
};

// The bytes of request bodies that all connections together may hold in
// memory; without it, every connection could hold a whole --max-bytes.
class BodyBudget final {
public:
    explicit BodyBudget(std::size_t limit) : m_limit(limit) {}
    // False, and nothing taken, when `bytes` more would pass the limit.
    bool take(std::size_t bytes);
    void giveBack(std::size_t bytes) { m_used -= bytes; }

private:
    const std::size_t m_limit;
    std::atomic<std::size_t> m_used = 0;
};

// The body read so far of one request; owned by the caller between the steps.
// Whatever it took from the budget goes back when it is released or destroyed.
struct RequestBody {
    RequestBody() = default;
    ~RequestBody() { release(); }
    RequestBody(const RequestBody&) = delete;
    RequestBody& operator=(const RequestBody&) = delete;

    // Grows what this body holds of `budget` to `total` bytes; false when the budget is spent.
    bool reserve(BodyBudget& budget, std::size_t total);
    void release();

    std::string bytes;
    // Over the limit: the rest is counted and dropped, so that a body that
    // ends soon after still hears its 413 in finish().
    bool overLimit = false;
    std::size_t dropped = 0;

private:
    BodyBudget* m_budget = nullptr;
    std::size_t m_reserved = 0;
};

class RequestHandler final {
public:
    // Everything passed in must outlive the handler; it is safe to call from
    // several threads at once.
    RequestHandler(const ServerOptions& options, Store& store, AddressLimiter& registrations,
                   AddressLimiter& uploads, BodyBudget& bodyBudget);

    std::optional<HttpResponse> begin(const HttpRequest& request, RequestBody& body) const;
    std::optional<HttpResponse> receive(const HttpRequest& request, RequestBody& body,
                                        std::string_view piece) const;
    HttpResponse finish(const HttpRequest& request, RequestBody& body);

    // The start of every link, without a trailing slash; `port` is the one listened on.
    static std::string publicUrl(const ServerOptions& options, int port);
    void setPort(int port) { m_port = port; }

private:
    std::optional<HttpResponse> beginChecked(const HttpRequest& request, RequestBody& body) const;
    HttpResponse finishChecked(const HttpRequest& request, RequestBody& body);
    HttpResponse registerDevice(const HttpRequest& request);
    // What refuses an upload from its header fields; asked before its body
    // is read and again once it is in, as the device may be blocked meanwhile.
    std::optional<HttpResponse> refuseUploader(const HttpRequest& request) const;
    std::optional<HttpResponse> beginUpload(const HttpRequest& request, RequestBody& body) const;
    HttpResponse upload(const HttpRequest& request, RequestBody& body);
    HttpResponse serveImage(const std::string& id);
    // The address that per-address limits count.
    std::string clientAddress(const HttpRequest& request) const;

    const ServerOptions& m_options;
    Store& m_store;
    AddressLimiter& m_registrations;
    AddressLimiter& m_uploads;
    BodyBudget& m_bodyBudget;
    int m_port = 0;
};

// An error answer with the same body and header fields as every other; the
// connection layer gives it too, for a request that failed with an exception.
HttpResponse errorResponse(int status, const std::string& message);
