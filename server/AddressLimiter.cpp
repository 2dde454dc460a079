// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressLimiter.h"

#include <arpa/inet.h>

#include <cstring>

// An act passes through allow(), which turns the address into a bucket, then under the mutex
// finds, opens or restarts that bucket's window and counts the act if the limit permits.
// dropStale() takes no lock itself, so its caller must already hold the mutex.
AddressLimiter::AddressLimiter(long long limit, std::chrono::seconds window,
                               std::size_t maxAddresses)
    : m_limit(limit), m_window(window), m_maxAddresses(maxAddresses) {}

std::string AddressLimiter::bucketOf(const std::string& address) {
    unsigned char bytes[16];
    // Text that does not parse as IPv6, plain IPv4 included, is its own bucket.
    if (inet_pton(AF_INET6, address.c_str(), bytes) != 1)
        return address;
    // An IPv4 address written as IPv6 (::ffff:a.b.c.d) is still one host.
    static constexpr unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(bytes, mapped, sizeof mapped) == 0) {
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, bytes + 12, text, sizeof text);
        return text;
    }
    std::memset(bytes + 8, 0, 8);
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, bytes, text, sizeof text);
    return std::string(text) + "/64";
}

void AddressLimiter::dropStale(Clock::time_point now) {
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        if (now - it->second.start >= m_window)
            it = m_windows.erase(it);
        else
            ++it;
    }
}

bool AddressLimiter::allow(const std::string& address, Clock::time_point now) {
    if (m_limit <= 0)
        return true;
    const std::string bucket = bucketOf(address);
    const std::lock_guard lock(m_mutex);
    auto it = m_windows.find(bucket);
    if (it == m_windows.end()) {
        // The full sweep runs only when a new bucket meets a full table; known buckets skip it.
        if (m_windows.size() >= m_maxAddresses)
            dropStale(now);
        if (m_windows.size() >= m_maxAddresses)
            return false;
        it = m_windows.emplace(bucket, Window{now, 0}).first;
    } else if (now - it->second.start >= m_window) {
        it->second = Window{now, 0};
    }
    // Refused acts are not counted and do not extend the window: with a limit of 3, the fourth act
    // leaves the count at 3.
    if (it->second.count >= m_limit)
        return false;
    ++it->second.count;
    return true;
}
