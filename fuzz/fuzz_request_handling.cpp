// SPDX-License-Identifier: GPL-3.0-or-later
// The upload service's answers to any request, fed the way the connection
// layer feeds them: the head, the body in pieces, the end. An answer given
// before the body was read closes the connection, every answer is well formed,
// and an upload that is answered 200 serves back exactly the bytes sent.
//
// Input, as text: "METHOD PATH [PEER [down]]", then "Name: value" lines up to
// an empty line, then the body. "$KEY" in a value stands for a registered
// device key; a peer of 10.0.0.1 is the trusted proxy. "down" sends the request
// to a service whose database and object store cannot be reached, as when a
// cluster's PostgreSQL or bucket is down: it is answered, never 200 or 500.

#include "FuzzCheck.h"

#include "AddressLimiter.h"
#include "ImageObjects.h"
#include "Metadata.h"
#include "Png.h"
#include "RequestHandling.h"
#include "Store.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t pieceSize = 512;

// The rows and the bytes of a cluster whose stores are down.
class UnreachableMetadata final : public Metadata {
public:
    void addDevice(const std::string&) override { fail(); }
    Device device(const std::string&) override { fail(); }
    bool blockDevice(const std::string&) override { fail(); }
    bool blockImageOwner(const std::string&) override { fail(); }
    Reserved reserveImage(const std::string&, const std::string&, long long, long long,
                          long long) override {
        fail();
    }
    void commitImage(const std::string&) override { fail(); }
    bool releaseImage(const std::string&) override { fail(); }
    bool hasImage(const std::string&) override { fail(); }
    bool countsAddresses() const override { return true; }
    bool allowAddress(const std::string&, const std::string&, long long) override { fail(); }
    void checkReachable() override { fail(); }

private:
    [[noreturn]] static void fail() { throw StoreUnavailable("cannot reach the database"); }
};

class UnreachableObjects final : public ImageObjects {
public:
    bool put(const std::string&, const std::string&) override { fail(); }
    bool remove(const std::string&) override { fail(); }
    Opened open(const std::string&) override { return {Opened::Outcome::unavailable}; }
    void checkReachable() override { fail(); }

private:
    [[noreturn]] static void fail() { throw StoreUnavailable("cannot reach the object store"); }
};

// A service in a folder of its own, made anew once its store holds enough
// images that the daily limit would answer every upload from then on.
class Service final {
public:
    Service() {
        m_options.maxBytes = 64 * 1024;
        m_options.maxPixels = 1'000'000;
        m_options.dailyLimit = 0;
        m_options.addressUploads = 0;
        m_options.trustedProxy = "10.0.0.1";
        renew();
    }
    ~Service() { std::filesystem::remove_all(m_dir); }

    RequestHandler& handler() { return *m_handler; }
    RequestHandler& downHandler() { return *m_downHandler; }
    const std::string& key() const { return m_key; }

    void stored() {
        if (++m_stored == 200)
            renew();
    }

private:
    void renew() {
        m_downHandler.reset();
        m_handler.reset();
        m_store.reset();
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tavik-fuzz-XXXXXX").string();
        FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
        m_dir = pattern;
        m_store = std::make_unique<Store>(m_dir);
        m_registrations =
            std::make_unique<AddressLimiter>(m_options.addressRegistrations, std::chrono::hours(1));
        m_uploads =
            std::make_unique<AddressLimiter>(m_options.addressUploads, std::chrono::hours(1));
        m_handler = std::make_unique<RequestHandler>(m_options, *m_store, *m_registrations,
                                                     *m_uploads, m_bodyBudget);
        m_handler->setPort(8443);
        m_key = m_store->registerDevice(m_options.keyPrefix);
        m_stored = 0;
        m_downHandler = std::make_unique<RequestHandler>(m_options, m_downStore, *m_registrations,
                                                         *m_uploads, m_bodyBudget);
        m_downHandler->setPort(8443);
    }

    ServerOptions m_options;
    std::filesystem::path m_dir;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<AddressLimiter> m_registrations;
    std::unique_ptr<AddressLimiter> m_uploads;
    BodyBudget m_bodyBudget{ServerOptions{}.bodyMemory};
    std::unique_ptr<RequestHandler> m_handler;
    Store m_downStore{std::make_unique<UnreachableMetadata>(),
                      std::make_unique<UnreachableObjects>()};
    std::unique_ptr<RequestHandler> m_downHandler;
    std::string m_key;
    int m_stored = 0;
};

struct Input {
    HttpRequest request;
    std::string body;
    bool storesDown = false;
};

std::string replaceKey(std::string value, const std::string& key) {
    for (auto at = value.find("$KEY"); at != std::string::npos;
         at = value.find("$KEY", at + key.size()))
        value.replace(at, 4, key);
    return value;
}

Input parse(std::string_view text, const std::string& key) {
    Input input;
    auto nextLine = [&text]() {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        return std::string(line);
    };
    std::istringstream first(nextLine());
    std::string down;
    first >> input.request.method >> input.request.path >> input.request.peerAddress >> down;
    input.storesDown = down == "down";
    if (input.request.peerAddress.empty())
        input.request.peerAddress = "203.0.113.7";
    for (std::string line = nextLine(); !line.empty(); line = nextLine()) {
        const auto colon = line.find(':');
        const std::string name = line.substr(0, colon);
        std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        input.request.headers.emplace_back(name, replaceKey(value, key));
    }
    input.body = std::string(text);
    return input;
}

// Its body would still be on the wire when the answer comes before it is read.
bool bodyFollows(const HttpRequest& request) {
    if (request.count("Transfer-Encoding") > 0)
        return true;
    for (std::size_t i = 0; i < request.count("Content-Length"); ++i)
        if (request.value("Content-Length", i) != "0")
            return true;
    return false;
}

bool hasField(const HttpResponse& response, std::string_view name, std::string_view value) {
    for (const auto& [fieldName, fieldValue] : response.headers)
        if (fieldName == name && fieldValue == value)
            return true;
    return false;
}

void checkWellFormed(const HttpResponse& response) {
    FUZZ_CHECK(response.status >= 200 && response.status <= 599);
    if (response.file.fd >= 0) {
        FUZZ_CHECK(response.status == 200 && hasField(response, "Content-Type", "image/png"));
        return;
    }
    FUZZ_CHECK(hasField(response, "Content-Type", "application/json"));
    FUZZ_CHECK(response.body.starts_with('{') && response.body.ends_with("}\n"));
}

std::string readAndClose(const HttpResponse::File& file) {
    std::string bytes(file.size, '\0');
    FUZZ_CHECK(::pread(file.fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size()));
    ::close(file.fd);
    return bytes;
}

// The value of "name": "..." in an answer the service wrote; ids and links
// hold nothing that needs escaping.
std::string jsonValue(const std::string& body, const std::string& name) {
    const std::string lead = "\"" + name + "\": \"";
    const auto start = body.find(lead);
    FUZZ_CHECK(start != std::string::npos);
    const auto from = start + lead.size();
    return body.substr(from, body.find('"', from) - from);
}

void checkStored(Service& service, const Input& input, const HttpResponse& answer) {
    const std::optional<PngSize> size = pngSize(input.body);
    FUZZ_CHECK(size.has_value());
    FUZZ_CHECK(std::to_string(size->width) == input.request.value("X-Tavik-Width"));
    FUZZ_CHECK(std::to_string(size->height) == input.request.value("X-Tavik-Height"));
    const std::string id = jsonValue(answer.body, "id");
    FUZZ_CHECK(Store::isImageId(id));
    FUZZ_CHECK(jsonValue(answer.body, "url") == "https://127.0.0.1:8443/i/" + id + ".png");

    HttpRequest get{"GET", "/i/" + id + ".png", {}, input.request.peerAddress};
    RequestHandler& handler = service.handler();
    RequestBody none;
    FUZZ_CHECK(!handler.begin(get, none).has_value());
    const HttpResponse image = handler.finish(get, none);
    checkWellFormed(image);
    FUZZ_CHECK(image.file.fd >= 0);
    FUZZ_CHECK(readAndClose(image.file) == input.body);
    service.stored();
}

HttpResponse answer(RequestHandler& handler, const Input& input) {
    const HttpRequest& request = input.request;
    RequestBody body;
    if (std::optional<HttpResponse> early = handler.begin(request, body)) {
        FUZZ_CHECK(early->closeConnection || !bodyFollows(request));
        return *early;
    }
    for (std::size_t at = 0; at < input.body.size(); at += pieceSize) {
        if (std::optional<HttpResponse> early = handler.receive(
                request, body, std::string_view(input.body).substr(at, pieceSize))) {
            FUZZ_CHECK(early->closeConnection);
            return *early;
        }
    }
    return handler.finish(request, body);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Service service;
    const Input input =
        parse(std::string_view(reinterpret_cast<const char*>(data), size), service.key());
    HttpResponse response =
        answer(input.storesDown ? service.downHandler() : service.handler(), input);
    checkWellFormed(response);
    if (input.storesDown) {
        FUZZ_CHECK(response.status != 200 && response.status != 500);
        return 0;
    }
    if (response.file.fd >= 0)
        readAndClose(response.file);
    else if (response.status == 200 && input.request.path == "/api/upload")
        checkStored(service, input, response);
    return 0;
}
