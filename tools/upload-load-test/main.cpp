// SPDX-License-Identifier: GPL-3.0-or-later
// tavik-upload-load-test: starts a tavik-upload-server binary on loopback,
// refuses it a series of hostile single requests, then holds slow and idle
// connections open against it while normal clients upload and fetch, and
// finally stops it with SIGTERM. Prints what it saw and exits 1 when a goal
// is missed.

#include "LoadTest.h"

#include <openssl/ssl.h>

#include <csignal>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

struct Goals {
    double answeredShare = 0.99;
    std::chrono::milliseconds p95{1000};
    long peakKiB = 100 * 1024;
    long probeGrowthKiB = 5 * 1024;
    std::chrono::milliseconds stop{10'000};
};

constexpr const char* usage =
    "usage: tavik-upload-load-test --server PATH [--seconds N] [--slow N] [--idle N]\n"
    "                              [--normal N] [--no-latency-goal]\n";

bool isRefusal(int answer) {
    return answer == 0 || answer == 413 || answer == 415 || answer == 431;
}

std::string answerText(int answer) {
    return answer == 0 ? "closed" : answer < 0 ? "no answer" : std::to_string(answer);
}

} // namespace

int main(int argc, char** argv) {
    std::string binary;
    LoadSettings settings;
    bool latencyGoal = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
        else {
            std::cerr << usage;
            return 2;
        }
    }
    if (binary.empty()) {
        std::cerr << usage;
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);

    // Small enough that the over-limit probes finish quickly, large enough for real screenshots.
    constexpr std::size_t maxBytes = 8 * 1024 * 1024;
    ServerUnderTest server(binary, {"--max-bytes", std::to_string(maxBytes), "--daily-limit", "0",
                                    "--address-uploads", "0", "--address-registrations", "0"});
    if (!server.isRunning())
        return 1;
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);

    const Goals goals;
    bool met = true;
    const auto check = [&met](bool ok) {
        met = met && ok;
        return ok ? "" : "   <- missed";
    };

    const long startKiB = server.residentKiB();
    std::printf("%-34s %10s %12s %9s\n", "hostile request", "answer", "RSS growth", "took");
    for (const ProbeResult& probe : runProbes(context, server, maxBytes)) {
        std::printf("%-34s %10s %9ld KiB %6lld ms%s\n", probe.name.c_str(),
                    answerText(probe.answer).c_str(), probe.growthKiB,
                    static_cast<long long>(probe.took.count()),
                    check(isRefusal(probe.answer) && probe.growthKiB < goals.probeGrowthKiB));
    }

    std::optional<std::chrono::milliseconds> stopTime;
    long peakKiB = 0;
    const LoadResult load = runLoad(context, server.port(), settings, [&] {
        peakKiB = server.peakResidentKiB();
        stopTime = server.terminate(std::chrono::seconds(15));
    });
    SSL_CTX_free(context);

    const double share = load.requests ? double(load.answered) / double(load.requests) : 0.0;
    std::printf("\nload: %d slow + %d idle hostile connections, %d normal clients, %lld s\n",
                settings.slowClients, settings.idleConnections, settings.normalClients,
                static_cast<long long>(settings.duration.count()));
    std::printf("%-34s %zu (200: %zu, 429: %zu)\n", "normal requests", load.requests, load.ok,
                load.limited);
    std::printf("%-34s %.2f %%%s\n", "answered", share * 100.0,
                check(load.requests > 0 && share >= goals.answeredShare));
    std::printf("%-34s %lld ms\n", "latency p50", static_cast<long long>(load.p50.count()));
    const bool fast = load.requests > 0 && load.p95 < goals.p95;
    std::printf("%-34s %lld ms%s\n", "latency p95", static_cast<long long>(load.p95.count()),
                latencyGoal ? check(fast)
                : fast      ? ""
                            : "   (over the goal; not checked here)");
    std::printf("%-34s %lld ms\n", "latency worst", static_cast<long long>(load.worst.count()));
    std::printf("%-34s %ld KiB at start, %ld KiB peak%s\n", "service RSS", startKiB, peakKiB,
                check(peakKiB > 0 && peakKiB < goals.peakKiB));
    if (stopTime)
        std::printf("%-34s %lld ms%s\n", "stop (SIGTERM) under attack",
                    static_cast<long long>(stopTime->count()), check(*stopTime < goals.stop));
    else
        std::printf("%-34s over 15 s, killed%s\n", "stop (SIGTERM) under attack", check(false));
    std::printf("\n%s\n", met ? "all goals met" : "GOALS MISSED");
    return met ? 0 : 1;
}
