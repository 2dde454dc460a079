// SPDX-License-Identifier: GPL-3.0-or-later
#include "Connection.h"
#include "LoadTest.h"

#include <poll.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// 127.0.0.2 to 127.0.0.17: the hostile clients share sixteen addresses.
std::string hostileAddress(int n) {
    return "127.0.0." + std::to_string(2 + n % 16);
}

// Sleeps in slices of 50 ms and looks at `stop` between them, so a thread with seconds left to
// wait can still be joined soon after the flag is set.
void sleepUnless(const std::atomic<bool>& stop, std::chrono::milliseconds time) {
    const auto until = Clock::now() + time;
    while (!stop && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Sends a request line, then one header line every `interval`, for ever;
// starts again when the service closes the connection.
void slowClient(SSL_CTX* context, int port, int n, std::chrono::seconds interval,
                const std::atomic<bool>& stop) {
    while (!stop) {
        Connection connection(context, hostileAddress(n), port, std::chrono::seconds(10));
        bool open = connection.send("POST /api/upload HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        // The counter gives each header line its own name, X-Slow-0, X-Slow-1 and so on. A failed
        // send, the first one included, ends the loop and leads to a new connection.
        for (int line = 0; open && !stop; ++line) {
            sleepUnless(stop, interval);
            open = connection.send("X-Slow-" + std::to_string(line) + ": 1\r\n");
        }
        // Without this pause a service that refuses connections would have every slow client
        // reconnecting in a tight loop.
        sleepUnless(stop, std::chrono::seconds(1));
    }
}

// TCP connections that never speak, opened again as soon as the service drops one.
void idleConnections(int port, int count, const std::atomic<bool>& stop) {
    // -1 marks a slot without a socket; the first round finds all slots so and opens them.
    std::vector<int> sockets(std::size_t(count), -1);
    while (!stop) {
        for (int i = 0; i < count && !stop; ++i) {
            int& fd = sockets[std::size_t(i)];
            // A timeout of 0 only looks and does not wait. These sockets send nothing, so any
            // event, be it data, end of stream or an error, is taken as the service giving up on
            // the connection.
            pollfd p{fd, POLLIN | POLLRDHUP, 0};
            if (fd >= 0 && ::poll(&p, 1, 0) > 0) {
                ::close(fd);
                fd = -1;
            }
            // Also reached by a slot whose last attempt failed: it is still negative and gets
            // another try in the next round, a second later.
            if (fd < 0)
                fd = openIdleSocket(hostileAddress(i), port);
        }
        sleepUnless(stop, std::chrono::seconds(1));
    }
    for (const int fd : sockets) {
        if (fd >= 0)
            ::close(fd);
    }
}

struct Sample {
    // Stays -1 when the connection did not open or the request could not be sent.
    int status = -1;
    std::chrono::milliseconds latency{};
};

// Makes one request over a connection of its own. The clock starts before the connection is made,
// so the latency covers connecting, sending and reading the answer, which is what a user would
// wait for.
Sample request(SSL_CTX* context, int port, const std::string& text,
               std::chrono::milliseconds timeout, std::string* body = nullptr) {
    const auto start = Clock::now();
    Connection connection(context, "127.0.0.1", port, timeout);
    Sample sample;
    if (connection.isOpen() && connection.send(text))
        sample.status = connection.readAnswer(body);
    sample.latency = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    // The limit applies to the whole request, not to one step of it: with a timeout of 5000 ms an
    // answer complete after 5001 ms counts as none, whatever its status was.
    if (sample.latency > timeout)
        sample.status = -1;
    return sample;
}

// Registers once, then uploads and fetches what it uploaded until `stop`.
void normalClient(SSL_CTX* context, int port, const LoadSettings& settings,
                  const std::atomic<bool>& stop, std::vector<Sample>& samples) {
    // Built once, as every upload of this client sends the same bytes.
    const std::string png = tinyPng();
    std::string key;
    std::string id;
    while (!stop) {
        std::string body;
        // Without a key there is nothing to upload with, so registration is repeated until an
        // answer holds one. Each attempt is recorded as a sample, so failed registrations lower
        // the answered share too.
        if (key.empty()) {
            samples.push_back(request(context, port,
                                      "POST /api/register HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                      "Content-Length: 0\r\nConnection: close\r\n\r\n",
                                      settings.timeout, &body));
            key = jsonMember(body, "key");
            continue;
        }
        samples.push_back(request(context, port,
                                  "POST /api/upload HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                  "Authorization: Bearer " +
                                      key +
                                      "\r\nContent-Type: image/png\r\nX-Tavik-Width: 1\r\n"
                                      "X-Tavik-Height: 1\r\nConnection: close\r\n"
                                      "Content-Length: " +
                                      std::to_string(png.size()) + "\r\n\r\n" + png,
                                  settings.timeout, &body));
        // A refused upload, a 429 say, leaves the previous id in place, so the fetch below goes on
        // with the last image that was accepted. Before the first accepted upload there is no
        // fetch.
        if (const std::string uploaded = jsonMember(body, "id"); !uploaded.empty())
            id = uploaded;
        if (!id.empty() && !stop)
            samples.push_back(request(context, port,
                                      "GET /i/" + id +
                                          ".png HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                          "Connection: close\r\n\r\n",
                                      settings.timeout));
    }
}

// `sorted` must be in ascending order. With 10 samples, p = 0.50 picks index 5 and p = 0.95 gives
// 9.5, cut to index 9, the last. The min keeps p = 1 inside the vector.
std::chrono::milliseconds percentile(std::vector<std::chrono::milliseconds>& sorted, double p) {
    if (sorted.empty())
        return {};
    return sorted[std::min(sorted.size() - 1, std::size_t(p * double(sorted.size())))];
}

} // namespace

std::string tinyPng() {
    const auto chunk = [](const std::string& type, const std::string& data) {
        std::string out;
        // PNG stores numbers with the highest byte first: a length of 13 becomes 0, 0, 0, 13. It
        // counts the data alone, not the type or the checksum.
        for (const int shift : {24, 16, 8, 0})
            out += char((data.size() >> shift) & 0xff);
        const std::string body = type + data;
        // The checksum covers the type and the data but not the length, so it is taken over `body`
        // and not over `out`.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
        out += body;
        for (const int shift : {24, 16, 8, 0})
            out += char((crc >> shift) & 0xff);
        return out;
    };
    // The length is given because the literal holds zero bytes; without it the string would end at
    // the first one. The same goes for the scanline.
    const std::string header{"\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 13};
    const std::string scanline{"\0\xff\0\0", 4};
    std::string deflated(64, '\0');
    // compress reads `size` as the room available and sets it to the bytes written, which the
    // resize below then trims to. Four bytes of input fit easily in 64.
    uLongf size = uLongf(deflated.size());
    compress(reinterpret_cast<Bytef*>(deflated.data()), &size,
             reinterpret_cast<const Bytef*>(scanline.data()), uLong(scanline.size()));
    deflated.resize(size);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", deflated) +
           chunk("IEND", {});
}

LoadResult runLoad(SSL_CTX* context, int port, const LoadSettings& settings,
                   const std::function<void()>& whileHostile) {
    // Two flags, because the normal clients must end first while the hostile ones keep up the
    // pressure during `whileHostile`.
    std::atomic<bool> stopHostile = false;
    std::atomic<bool> stopNormal = false;
    std::vector<std::thread> hostile;
    for (int n = 0; n < settings.slowClients; ++n)
        hostile.emplace_back(slowClient, context, port, n, settings.slowInterval,
                             std::cref(stopHostile));
    // One thread looks after all idle sockets, while each slow client has a thread of its own.
    hostile.emplace_back(idleConnections, port, settings.idleConnections, std::cref(stopHostile));
    // Let the hostile clients take what they can first.
    std::this_thread::sleep_for(std::chrono::seconds(3));

    // Sized before the threads start and not resized after, so the reference each thread holds
    // stays valid. Each thread writes to its own inner vector, and they are read only after the
    // join, so no lock is needed.
    std::vector<std::vector<Sample>> samples(std::size_t(settings.normalClients));
    std::vector<std::thread> normal;
    for (auto& own : samples)
        normal.emplace_back(normalClient, context, port, std::cref(settings), std::cref(stopNormal),
                            std::ref(own));
    std::this_thread::sleep_for(settings.duration);
    // A request already under way is finished and recorded, so the normal clients can run a little
    // past `duration`.
    stopNormal = true;
    for (auto& thread : normal)
        thread.join();
    whileHostile();
    // The threads hold references to the flags in this function, so all of them have to be joined
    // before it returns.
    stopHostile = true;
    for (auto& thread : hostile)
        thread.join();

    LoadResult result;
    std::vector<std::chrono::milliseconds> latencies;
    for (const auto& own : samples) {
        for (const Sample& sample : own) {
            ++result.requests;
            latencies.push_back(sample.latency);
            // Status 0 and -1 count as requests but not as answered. Their latency still goes into
            // the percentiles, so waiting in vain shows there as well.
            if (sample.status > 0 && sample.status < 500)
                ++result.answered;
            result.ok += sample.status == 200;
            result.limited += sample.status == 429;
        }
    }
    std::sort(latencies.begin(), latencies.end());
    result.p50 = percentile(latencies, 0.50);
    result.p95 = percentile(latencies, 0.95);
    result.worst = latencies.empty() ? std::chrono::milliseconds{} : latencies.back();
    return result;
}
