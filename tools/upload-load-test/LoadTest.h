// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ServerUnderTest.h"

#include <openssl/ssl.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct LoadSettings {
    std::chrono::seconds duration{30};
    int slowClients = 200;
    int idleConnections = 200;
    int normalClients = 4;
    std::chrono::seconds slowInterval{3};
    // A normal request that takes longer than this is not answered.
    std::chrono::milliseconds timeout{5000};
};

struct LoadResult {
    std::size_t requests = 0;
    std::size_t answered = 0; // any status below 500, 429 included
    std::size_t ok = 0;       // 200
    std::size_t limited = 0;  // 429
    std::chrono::milliseconds p50{};
    std::chrono::milliseconds p95{};
    std::chrono::milliseconds worst{};
};

// Hostile clients from 127.0.0.2 and up (slow headers, idle sockets) held
// open while the normal ones, from 127.0.0.1, register, upload and fetch in a
// loop. `whileHostile` runs after the normal clients stopped and before the
// hostile ones do, so that the stop is timed under attack.
LoadResult runLoad(SSL_CTX* context, int port, const LoadSettings& settings,
                   const std::function<void()>& whileHostile);

struct ProbeResult {
    std::string name;
    int answer = -1; // status; 0 closed; -1 no answer in time
    long growthKiB = 0;
    std::chrono::milliseconds took{};
};

// The single hostile requests to `port`, one after the other, each with the
// service's resident memory (all its instances together) before and after.
// `maxBytes` is the service's --max-bytes.
std::vector<ProbeResult> runProbes(SSL_CTX* context, int port,
                                   const std::function<long()>& residentKiB, std::size_t maxBytes);

// A valid 1 x 1 PNG.
std::string tinyPng();
