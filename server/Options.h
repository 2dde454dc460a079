// SPDX-License-Identifier: GPL-3.0-or-later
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
    // A libpq URI of the PostgreSQL database shared by several instances;
    // empty: SQLite in dataDir. Never holds a password.
    std::string database;
    // "s3://BUCKET[/PREFIX]" of the images shared by several instances, at
    // s3Endpoint; empty: files in dataDir.
    std::string objects;
    std::string s3Endpoint;
    std::string s3Region = "us-east-1";
    std::string publicUrl; // empty: https://<listen address>
    std::size_t maxBytes = 25 * 1024 * 1024;
    std::size_t bodyMemory = 256 * 1024 * 1024; // request bodies of all connections together
    long long dailyLimit = 500; // uploads per device per UTC day; 0 turns the limit off
    std::string keyPrefix = "tvk";
    long long maxPixels = 100'000'000;    // width x height of one image; 0: no cap
    long long addressRegistrations = 10;  // device keys per client address and hour; 0: none
    long long addressUploads = 120;       // uploads per client address and hour; 0: none
    long long dailyBytes = 2'147'483'648; // bytes stored per UTC day by everyone; 0: none
    long long maxConnections = 1000;      // open connections of everyone together
    long long addressConnections = 32;    // open connections per client address; 0: no limit
    long long idleTimeout = 15;           // seconds a connection may send nothing; 0: no limit
    // Connections from this address are a reverse proxy's: the client is the
    // last address of its X-Forwarded-For.
    std::string trustedProxy;
};

struct Command {
    enum class Kind { serve, block, migrate, help, invalid };
    Kind kind = Kind::invalid;
    ServerOptions options; // serve; block uses dataDir or database
    enum class BlockBy { key, keyFromInput, image, hash };
    BlockBy blockBy = BlockBy::key;
    std::string key;   // block: the key, image id or key hash, as blockBy says
    std::string error; // invalid
};

// `args` excludes the program name.
Command parseCommandLine(const std::vector<std::string>& args);
std::string usageText();
