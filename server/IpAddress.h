// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

// The bytes of an IP address written as text: 4 for IPv4, also when written
// as IPv4-mapped IPv6 (a dual-stack socket shows IPv4 peers that way), 16 for
// any other IPv6; nothing when the text is no address (a host name, or an
// address with a zone).
std::optional<std::string> ipAddressBytes(const std::string& text);

// True when both name the same host, however each is written.
bool isSameIpAddress(const std::string& a, const std::string& b);
