// SPDX-License-Identifier: GPL-3.0-or-later
#include "IpAddress.h"

#include <arpa/inet.h>

#include <cstring>

// Parses the text as IPv4 first, then as IPv6, into raw bytes, so that two spellings of one
// address compare equal.
std::optional<std::string> ipAddressBytes(const std::string& text) {
    unsigned char bytes[16];
    if (inet_pton(AF_INET, text.c_str(), bytes) == 1)
        return std::string(reinterpret_cast<const char*>(bytes), 4);
    if (inet_pton(AF_INET6, text.c_str(), bytes) != 1)
        return std::nullopt;
    static constexpr unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(bytes, mapped, sizeof mapped) == 0)
        return std::string(reinterpret_cast<const char*>(bytes + 12), 4);
    return std::string(reinterpret_cast<const char*>(bytes), 16);
}

bool isSameIpAddress(const std::string& a, const std::string& b) {
    const auto first = ipAddressBytes(a);
    // Without the test of `first`, two texts that are no address would count as equal.
    return first && first == ipAddressBytes(b);
}
