// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

// Counts what each client address does in fixed windows, so that one address
// cannot mint device keys or upload without end. IPv6 addresses count by their
// /64 network, since one host is commonly handed a whole /64. The table never
// holds more than `maxAddresses` entries: stale windows are dropped first, and
// while every entry is still live a new address is refused rather than let the
// table grow. Safe to use from the server's worker threads.
class AddressLimiter final {
public:
    using Clock = std::chrono::steady_clock;

    // A `limit` of 0 lets everything through and keeps nothing.
    AddressLimiter(long long limit, std::chrono::seconds window,
                   std::size_t maxAddresses = 100'000);

    // True when `address` may act once more at `now`; the act is then counted.
    bool allow(const std::string& address, Clock::time_point now = Clock::now());

    // The key that `address` is counted under.
    static std::string bucketOf(const std::string& address);

private:
    struct Window {
        Clock::time_point start;
        long long count = 0;
    };
    void dropStale(Clock::time_point now);

    long long m_limit = 0;
    std::chrono::seconds m_window;
    std::size_t m_maxAddresses = 0;
    std::unordered_map<std::string, Window> m_windows;
    std::mutex m_mutex;
};
