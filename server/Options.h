#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What the service is told on its command line.
struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8443; // 0 picks a free port (tests)
    std::string certFile;
    std::string keyFile;
    std::string dataDir;
    std::string publicUrl; // empty: https://<listen address>
    std::size_t maxBytes = 25 * 1024 * 1024;
    long long dailyLimit = 500; // uploads per device per UTC day; 0 turns the limit off
    std::string keyPrefix = "tvk";
};

struct Command {
    enum class Kind { serve, block, help, invalid };
    Kind kind = Kind::invalid;
    ServerOptions options; // serve; block uses dataDir
    std::string key;       // block
    std::string error;     // invalid
};

// `args` excludes the program name.
Command parseCommandLine(const std::vector<std::string>& args);
std::string usageText();
