// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// The service binary as a child process on a free loopback port, with a fresh
// data folder and a self-signed certificate, both removed afterwards; or a
// front that takes the same first arguments (tests/upload/nginx-front).
class ServerUnderTest final {
public:
    ServerUnderTest(const std::string& binary, const std::vector<std::string>& extraArgs);
    ~ServerUnderTest();
    ServerUnderTest(const ServerUnderTest&) = delete;
    ServerUnderTest& operator=(const ServerUnderTest&) = delete;

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    // The folder with its certificate (cert.pem, key.pem).
    const std::string& folder() const { return m_dir; }
    // Resident memory now, and the highest it has been, in KiB (from /proc).
    long residentKiB() const;
    long peakResidentKiB() const;
    // Sends SIGTERM and waits up to `patience` for the exit; the time it took,
    // or nothing when it had to be killed.
    std::optional<std::chrono::milliseconds> terminate(std::chrono::milliseconds patience);

private:
    long statusField(const char* name) const;

    std::string m_dir;
    pid_t m_pid = -1;
    int m_output = -1;
    int m_port = 0;
};
