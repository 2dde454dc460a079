// SPDX-License-Identifier: GPL-3.0-or-later
// Clients of tavik-upload-server for bench/upload_cluster.sh: each registers a
// device, then uploads a PNG and fetches it back, again and again, each
// request on a connection of its own as the desktop program makes them.
// Prints one line: "pairs N errors N seconds S rate R p50_ms A p95_ms B cpu_s C",
// C being the CPU time the clients themselves used.
//   upload_cluster_probe --port N [--clients N] [--seconds N] [--bytes N]
#include "Connection.h"

#include <openssl/ssl.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A PNG the service takes (signature, header, end) around `bytes` of noise,
// which stands for a screenshot's compressed pixels.
std::string noisePng(std::size_t bytes, unsigned seed) {
    // Builds one PNG chunk: the data's length, the type, the data and a CRC, both numbers with the
    // high byte first. 13 bytes of data give the length 00 00 00 0d. The CRC covers type and data
    // but not the length.
    const auto chunk = [](const std::string& type, const std::string& data) {
        std::string out;
        for (const int shift : {24, 16, 8, 0})
            out += char((data.size() >> shift) & 0xff);
        const std::string body = type + data;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
        out += body;
        for (const int shift : {24, 16, 8, 0})
            out += char((crc >> shift) & 0xff);
        return out;
    };
    // The explicit 13 is needed because the bytes contain zeros, at which a plain C string would
    // end. 0x0320 is 800 and 0x0258 is 600, the same size the upload request states in its
    // headers.
    const std::string header{"\0\0\x03\x20\0\0\x02\x58\x08\x02\0\0\0", 13}; // 800 x 600
    // A fixed seed gives the same bytes on every run.
    std::mt19937 random(seed);
    std::string noise(bytes, '\0');
    for (char& c : noise)
        c = char(random());
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", noise) +
           chunk("IEND", {});
}

// Sends one request over a fresh TLS connection. Returns -1 if it cannot be opened or written to,
// otherwise the result of readAnswer(), which callers compare with 200.
int exchange(SSL_CTX* context, int port, const std::string& request, std::string* body) {
    Connection connection(context, "127.0.0.1", port, std::chrono::seconds(30));
    if (!connection.isOpen() || !connection.send(request))
        return -1;
    return connection.readAnswer(body);
}

} // namespace

int main(int argc, char** argv) {
    int port = 0;
    int clients = 16;
    int seconds = 10;
    std::size_t bytes = 100 * 1024;
    // Options are read as name and value pairs; an unknown name is skipped with its value, and a
    // lone last argument is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--port")
            port = std::stoi(argv[i + 1]);
        else if (arg == "--clients")
            clients = std::stoi(argv[i + 1]);
        else if (arg == "--seconds")
            seconds = std::stoi(argv[i + 1]);
        else if (arg == "--bytes")
            bytes = std::stoul(argv[i + 1]);
    }
    if (port <= 0) {
        std::fprintf(stderr, "usage: upload_cluster_probe --port N [--clients N] [--seconds N] "
                             "[--bytes N]\n");
        return 2;
    }
    // Writing to a connection the server has closed would otherwise end the whole process; this
    // way the write fails and only that exchange is lost.
    std::signal(SIGPIPE, SIG_IGN);
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    // The server's certificate is not checked, so a self-signed one on the local machine works.
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);

    // Guards latencies alone; errors and stop are atomic and need no lock.
    std::mutex mutex;
    std::vector<double> latencies; // ms of an upload and its fetch together
    std::atomic<long> errors = 0;
    std::atomic<bool> stop = false;
    std::vector<std::thread> threads;
    // The client number is captured by value because the loop changes it. Everything else is
    // captured by reference, which holds because the threads are joined before main() leaves.
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            std::string body;
            if (exchange(context, port,
                         "POST /api/register HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                         "Content-Length: 0\r\nConnection: close\r\n\r\n",
                         &body) != 200) {
                // A client that cannot register adds one error and ends; the others carry on.
                ++errors;
                return;
            }
            const std::string key = jsonMember(body, "key");
            // Made beforehand, so that the clients spend their CPU on requests.
            std::vector<std::string> pngs;
            // Seeds do not overlap while there are 8 per client: client 2 uses 2000 to 2007. With
            // the defaults the pictures take 16 x 8 x 100 KiB = 12.5 MiB.
            for (unsigned i = 0; i < 8; ++i)
                pngs.push_back(noisePng(bytes, unsigned(c) * 1000u + i));
            // The flag is looked at only between pairs, so a pair under way when time runs out is
            // still finished and counted.
            for (unsigned i = 0; !stop; ++i) {
                const std::string& png = pngs[i % pngs.size()];
                const auto start = Clock::now();
                const int uploaded = exchange(
                    context, port,
                    "POST /api/upload HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + key +
                        "\r\nContent-Type: image/png\r\nX-Tavik-Width: 800\r\n"
                        "X-Tavik-Height: 600\r\nConnection: close\r\nContent-Length: " +
                        std::to_string(png.size()) + "\r\n\r\n" + png,
                    &body);
                const std::string id = jsonMember(body, "id");
                std::string image;
                // Without a successful upload and an id there is nothing to fetch; the 0 makes the
                // pair count as an error below.
                const int fetched =
                    uploaded == 200 && !id.empty()
                        ? exchange(
                              context, port,
                              "GET /i/" + id +
                                  ".png HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
                              &image)
                        : 0;
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                // The picture must come back byte for byte. A failed pair adds to the errors but
                // not to the latencies, so the rate and percentiles describe successful pairs
                // only.
                if (fetched != 200 || image != png) {
                    ++errors;
                    continue;
                }
                const std::lock_guard lock(mutex);
                latencies.push_back(ms);
            }
        });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    // All clients must be done before the shared context is freed and the latencies are read
    // without the lock.
    for (std::thread& thread : threads)
        thread.join();
    SSL_CTX_free(context);

    std::sort(latencies.begin(), latencies.end());
    // Picks a measured value from the sorted list without interpolating: of 200 latencies, 0.95
    // takes index 190. The upper limit keeps a p of 1 inside the list, and no latencies at all
    // give 0.
    const auto percentile = [&latencies](double p) {
        return latencies.empty() ? 0.0
                                 : latencies[std::min(latencies.size() - 1,
                                                      std::size_t(p * double(latencies.size())))];
    };
    // Counts user and system time of the whole process, so making the noise pictures is included.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("pairs %zu errors %ld seconds %d rate %.1f p50_ms %.1f p95_ms %.1f cpu_s %.2f\n",
                latencies.size(), errors.load(), seconds, double(latencies.size()) / seconds,
                percentile(0.5), percentile(0.95), cpu);
    return 0;
}
