// SPDX-License-Identifier: GPL-3.0-or-later
// tavik-upload-load-test: starts a tavik-upload-server binary on loopback,
// refuses it a series of hostile single requests, then holds slow and idle
// connections open against it while normal clients upload and fetch, and
// finally stops it with SIGTERM. Prints what it saw and exits 1 when a goal
// is missed. With --instances and --front, the same against several
// instances (given the arguments after "--", say --database and --objects)
// behind a front such as tests/upload/nginx-front, with the same goals for
// each instance.

#include "LoadTest.h"

#include <openssl/ssl.h>

#include <csignal>

#include <algorithm>
#include <future>
#include <memory>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// The answered share may equal its goal, so 10 of 1000 requests may go unanswered; the other
// values must stay below theirs. `peakKiB` applies to each instance, `probeGrowthKiB` to all of
// them together.
struct Goals {
    double answeredShare = 0.99;
    std::chrono::milliseconds p95{1000};
    long peakKiB = 100 * 1024;
    long probeGrowthKiB = 5 * 1024;
    std::chrono::milliseconds stop{10'000};
};

constexpr const char* usage =
    "usage: tavik-upload-load-test --server PATH [--seconds N] [--slow N] [--idle N]\n"
    "                              [--normal N] [--no-latency-goal]\n"
    "                              [--instances N --front PATH [-- SERVER ARGS...]]\n";

// A front refuses a head too large for it with 400 before any instance sees it.
bool isRefusal(int answer, bool behindFront) {
    // Closing the connection without a status is a refusal as well. An accepted request is not,
    // nor is -1, where the service left the client waiting.
    return answer == 0 || answer == 413 || answer == 415 || answer == 431 ||
           (behindFront && answer == 400);
}

std::string answerText(int answer) {
    return answer == 0 ? "closed" : answer < 0 ? "no answer" : std::to_string(answer);
}

} // namespace

int main(int argc, char** argv) {
    std::string binary;
    LoadSettings settings;
    bool latencyGoal = true;
    int instances = 1;
    std::string front;
    std::vector<std::string> clusterArgs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that lacks its value matches no branch and ends in the usage text with exit
        // code 2.
        const bool hasValue = i + 1 < argc;
        if (arg == "--server" && hasValue)
            binary = argv[++i];
        else if (arg == "--seconds" && hasValue)
            settings.duration = std::chrono::seconds(std::stoi(argv[++i]));
        else if (arg == "--slow" && hasValue)
            settings.slowClients = std::stoi(argv[++i]);
        else if (arg == "--idle" && hasValue)
            settings.idleConnections = std::stoi(argv[++i]);
        else if (arg == "--normal" && hasValue)
            settings.normalClients = std::stoi(argv[++i]);
        else if (arg == "--no-latency-goal")
            latencyGoal = false;
        else if (arg == "--instances" && hasValue)
            instances = std::stoi(argv[++i]);
        else if (arg == "--front" && hasValue)
            front = argv[++i];
        else if (arg == "--") {
            // Everything after "--" goes to each instance as it stands and is not parsed here.
            clusterArgs.assign(argv + i + 1, argv + argc);
            break;
        } else {
            std::cerr << usage;
            return 2;
        }
    }
    // Several instances need a front because the test aims at a single port. A front with one
    // instance is allowed.
    if (binary.empty() || instances < 1 || (instances > 1 && front.empty())) {
        std::cerr << usage;
        return 2;
    }
    // Writing to a connection the service has closed would otherwise end the test, and such closes
    // are expected here. An ignored signal stays ignored across execv, so the services start with
    // it ignored too.
    std::signal(SIGPIPE, SIG_IGN);

    // Small enough that the over-limit probes finish quickly, large enough for real screenshots.
    constexpr std::size_t maxBytes = 8 * 1024 * 1024;
    std::vector<std::string> serverArgs{"--max-bytes",
                                        std::to_string(maxBytes),
                                        "--daily-limit",
                                        "0",
                                        "--address-uploads",
                                        "0",
                                        "--address-registrations",
                                        "0"};
    if (!front.empty())
        serverArgs.insert(serverArgs.end(), {"--trusted-proxy", "127.0.0.1"});
    serverArgs.insert(serverArgs.end(), clusterArgs.begin(), clusterArgs.end());
    std::vector<std::unique_ptr<ServerUnderTest>> servers;
    std::vector<std::string> upstreams;
    for (int i = 0; i < instances; ++i) {
        // The constructor waits until the instance listens, so its port is known for the front's
        // arguments. When one fails to start, returning destroys, and so stops, those already
        // running.
        servers.push_back(std::make_unique<ServerUnderTest>(binary, serverArgs));
        if (!servers.back()->isRunning())
            return 1;
        upstreams.insert(upstreams.end(),
                         {"--upstream", "127.0.0.1:" + std::to_string(servers.back()->port())});
    }
    // Declared after `servers` and so destroyed before them: the front goes down while its
    // instances still exist.
    std::unique_ptr<ServerUnderTest> door;
    if (!front.empty()) {
        door = std::make_unique<ServerUnderTest>(front, upstreams);
        if (!door->isRunning())
            return 1;
    }
    const int port = door ? door->port() : servers.front()->port();
    // Growth is of all instances together; peaks are each instance's own.
    const auto residentKiB = [&servers] {
        long total = 0;
        for (const auto& server : servers)
            total += server->residentKiB();
        return total;
    };
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    // The certificate is self-signed and made for this run, so there is no authority to verify it
    // against.
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);

    const Goals goals;
    bool met = true;
    // Records the outcome and returns the mark to print after the value. One miss keeps `met`
    // false to the end, whatever later checks give.
    const auto check = [&met](bool ok) {
        met = met && ok;
        return ok ? "" : "   <- missed";
    };

    // Taken before the probes, as the resting size of the first instance, to set beside the peak
    // at the end.
    const long startKiB = servers.front()->residentKiB();
    std::printf("%-34s %10s %12s %9s\n", "hostile request", "answer", "RSS growth", "took");
    // runProbes returns when all probes are done, so the rows appear together and not one by one.
    // A row passes only if the request was refused and memory hardly grew.
    for (const ProbeResult& probe : runProbes(context, port, residentKiB, maxBytes)) {
        std::printf("%-34s %10s %9ld KiB %6lld ms%s\n", probe.name.c_str(),
                    answerText(probe.answer).c_str(), probe.growthKiB,
                    static_cast<long long>(probe.took.count()),
                    check(isRefusal(probe.answer, door != nullptr) &&
                          probe.growthKiB < goals.probeGrowthKiB));
    }

    std::optional<std::chrono::milliseconds> stopTime;
    long peakKiB = 0;
    // Runs inside runLoad while the slow and idle connections are still held. The peaks must be
    // read before the stop, since /proc no longer has them once a process is gone. The front is
    // left running, as the stop time is about the instances alone.
    const LoadResult load = runLoad(context, port, settings, [&] {
        for (const auto& server : servers)
            peakKiB = std::max(peakKiB, server->peakResidentKiB());
        // All at once, as an operator's stop of the whole service would.
        std::vector<std::future<std::optional<std::chrono::milliseconds>>> stops;
        // Each stop has a thread of its own, so the waits overlap. The lambda refers to the
        // element in `servers`, which does not change meanwhile.
        for (const auto& server : servers)
            stops.push_back(std::async(std::launch::async, [&server] {
                return server->terminate(std::chrono::seconds(15));
            }));
        stopTime = std::chrono::milliseconds(0);
        for (auto& stop : stops) {
            const auto took = stop.get();
            // Keeps the slowest stop: 120 ms and 300 ms give 300 ms. A single instance that did
            // not exit in time empties the result, and it then stays empty whatever the others
            // took.
            stopTime = took && stopTime ? std::optional(std::max(*stopTime, *took)) : std::nullopt;
        }
    });
    // By now runLoad has joined every thread that used the context.
    SSL_CTX_free(context);

    // With no requests at all the share is 0 and not a division by zero, and the check below
    // fails.
    const double share = load.requests ? double(load.answered) / double(load.requests) : 0.0;
    std::printf("\nload: %d slow + %d idle hostile connections, %d normal clients, %lld s%s\n",
                settings.slowClients, settings.idleConnections, settings.normalClients,
                static_cast<long long>(settings.duration.count()),
                door ? (", " + std::to_string(instances) + " instances behind the front").c_str()
                     : "");
    std::printf("%-34s %zu (200: %zu, 429: %zu)\n", "normal requests", load.requests, load.ok,
                load.limited);
    std::printf("%-34s %.2f %%%s\n", "answered", share * 100.0,
                check(load.requests > 0 && share >= goals.answeredShare));
    std::printf("%-34s %lld ms\n", "latency p50", static_cast<long long>(load.p50.count()));
    // Without requests p95 is 0 ms and would look fast, hence the first condition.
    const bool fast = load.requests > 0 && load.p95 < goals.p95;
    // With --no-latency-goal a slow p95 is only noted: `check` is not called, so the exit code
    // does not depend on it.
    std::printf("%-34s %lld ms%s\n", "latency p95", static_cast<long long>(load.p95.count()),
                latencyGoal ? check(fast)
                : fast      ? ""
                            : "   (over the goal; not checked here)");
    std::printf("%-34s %lld ms\n", "latency worst", static_cast<long long>(load.worst.count()));
    // A peak of 0 means that no instance gave a reading, which counts as a miss and not as a small
    // footprint.
    std::printf("%-34s %ld KiB at start, %ld KiB peak%s\n",
                door ? "RSS of an instance" : "service RSS", startKiB, peakKiB,
                check(peakKiB > 0 && peakKiB < goals.peakKiB));
    if (stopTime)
        std::printf("%-34s %lld ms%s\n", "stop (SIGTERM) under attack",
                    static_cast<long long>(stopTime->count()), check(*stopTime < goals.stop));
    else
        std::printf("%-34s over 15 s, killed%s\n", "stop (SIGTERM) under attack", check(false));
    std::printf("\n%s\n", met ? "all goals met" : "GOALS MISSED");
    // 1 also stands for a service or front that did not start, while 2 is kept for wrong
    // arguments.
    return met ? 0 : 1;
}
