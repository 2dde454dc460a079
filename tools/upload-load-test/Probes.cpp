// SPDX-License-Identifier: GPL-3.0-or-later
#include "Connection.h"
#include "LoadTest.h"

#include <zlib.h>

#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t MiB = 1024 * 1024;

// 200 MiB of zeros, gzipped to a few hundred KiB.
std::string gzipBomb() {
    z_stream stream{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer in place of
    // its own format.
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // The same 1 MiB block is fed in 200 times, so the unpacked data is not held in memory as a
    // whole.
    const std::string zeros(MiB, '\0');
    std::string out;
    char buffer[64 * 1024];
    for (int i = 0; i < 200; ++i) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = uInt(zeros.size());
        // Only the last block, i = 199, finishes the stream; finishing earlier would end it before
        // all 200 MiB are in.
        const int flush = i == 199 ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled buffer means that deflate may have more to give, so it is called
        // again until some room is left over.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// The head of an upload that passes every check made before the body: with a
// real key, so that each probe meets the limit it is about and not the key check.
std::string uploadHead(const std::string& key) {
    return "POST /api/upload HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + key +
           "\r\nContent-Type: image/png\r\nX-Tavik-Width: 1\r\nX-Tavik-Height: 1\r\n";
}

std::string registeredKey(SSL_CTX* context, int port) {
    Connection connection(context, "127.0.0.1", port, std::chrono::seconds(10));
    connection.send("POST /api/register HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                    "Content-Length: 0\r\nConnection: close\r\n\r\n");
    std::string body;
    connection.readAnswer(&body);
    return jsonMember(body, "key");
}

// Returns the text on the first call and an empty string on each one after. The flag lives in the
// closure, so sending the text again takes a new call of `once`.
std::function<std::string()> once(std::string text) {
    return [text, sent = false]() mutable {
        if (sent)
            return std::string();
        sent = true;
        return text;
    };
}

} // namespace

std::vector<ProbeResult> runProbes(SSL_CTX* context, int port,
                                   const std::function<long()>& residentKiB, std::size_t maxBytes) {
    // The size line is hexadecimal: 10000 is 65536, the same as the 0x10000 bytes that follow it.
    // The two must change together or the chunk is malformed.
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    const std::string bomb = gzipBomb();
    const std::string head = uploadHead(registeredKey(context, port));
    struct Probe {
        std::string name;
        std::string head;
        std::function<std::string()> body;
    };
    std::vector<Probe> probes;
    // 3200 chunks of 64 KiB make the 200 MiB. The total is a multiple of the whole chunk, size
    // line and line ends included.
    probes.push_back({"chunked 200 MiB", head + "Transfer-Encoding: chunked\r\n\r\n",
                      repeatedPieces(chunk, 3200 * chunk.size())});
    // Content-Length is the packed size, so the 200 MiB show only when the body is unpacked.
    probes.push_back({"gzip bomb (200 MiB of zeros)",
                      head + "Content-Encoding: gzip\r\nContent-Length: " +
                          std::to_string(bomb.size()) + "\r\n\r\n",
                      once(bomb)});
    // Just one byte over the limit: for 8 MiB that is 8388609.
    probes.push_back({"Content-Length over --max-bytes",
                      head + "Content-Length: " + std::to_string(maxBytes + 1) + "\r\n\r\n",
                      repeatedPieces(std::string(4096, 'x'), maxBytes + 1)});
    // The line is 12 bytes long, hence 12 million bytes for a million lines. This head and the
    // next have no blank line at the end, so what follows still belongs to the header.
    probes.push_back({"1 million header lines", "POST /api/upload HTTP/1.1\r\nHost: 127.0.0.1\r\n",
                      repeatedPieces("X-Flood: 1\r\n", 12 * 1'000'000)});
    probes.push_back({"header line of 16 MiB", "POST /api/upload HTTP/1.1\r\nX-Big: ",
                      repeatedPieces(std::string(4096, 'a'), 16 * MiB)});

    std::vector<ProbeResult> results;
    for (const Probe& p : probes) {
        // Measured anew for each probe, so memory kept from an earlier one is not charged to the
        // next.
        const long before = residentKiB();
        const auto start = Clock::now();
        ProbeResult result{p.name};
        Connection connection(context, "127.0.0.1", port, std::chrono::seconds(10));
        result.answer = connection.sendUntilAnswer(p.head, p.body);
        // Taken before the pause below, which would otherwise add half a second to each result.
        result.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        // Let the service finish with the connection before looking.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        result.growthKiB = residentKiB() - before;
        results.push_back(result);
    }
    return results;
}
