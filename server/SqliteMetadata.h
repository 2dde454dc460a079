// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Metadata.h"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

struct sqlite3;

// The rows of one machine's service in "tavik-upload.sqlite3" of its data
// folder. Reserved images live in this process's memory only: a crash can
// strand no place, and the one process that writes the file sees them all.
class SqliteMetadata final : public Metadata {
public:
    // Throws std::runtime_error when the database cannot be opened.
    explicit SqliteMetadata(const std::filesystem::path& dataDir);
    ~SqliteMetadata() override;
    SqliteMetadata(const SqliteMetadata&) = delete;
    SqliteMetadata& operator=(const SqliteMetadata&) = delete;

    void addDevice(const std::string& keyHash) override;
    Device device(const std::string& keyHash) override;
    bool blockDevice(const std::string& keyHash) override;
    bool blockImageOwner(const std::string& id) override;
    Reserved reserveImage(const std::string& id, const std::string& keyHash, long long bytes,
                          long long dailyLimit, long long dailyBytes) override;
    void commitImage(const std::string& id) override;
    bool releaseImage(const std::string& id) override;
    bool hasImage(const std::string& id) override;

    // Every row, one at a time, for copying the service elsewhere.
    void forEachDevice(const std::function<void(const std::string& keyHash, bool blocked)>& visit);
    struct ImageRow {
        std::string id;
        std::string keyHash;
        std::string day; // YYYY-MM-DD, UTC
        long long bytes = 0;
    };
    void forEachImage(const std::function<void(const ImageRow&)>& visit);

private:
    void exec(const char* sql);
    // Drops a reservation; the mutex is held.
    void forget(const std::string& id);

    sqlite3* m_db = nullptr;
    std::mutex m_mutex;
    struct Reservation {
        std::string keyHash;
        std::string day;
        long long bytes = 0;
    };
    std::map<std::string, Reservation> m_reserved; // by image id
    std::map<std::string, long long> m_reservedByDevice;
    long long m_reservedBytes = 0;
};
