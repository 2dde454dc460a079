// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Metadata.h"
#include "Postgres.h"

#include <atomic>
#include <chrono>

// The rows of a service of several instances in one PostgreSQL database,
// which it makes and upgrades itself. The limits hold exactly however many
// instances share them: each is a counter row raised by one conditional
// upsert, so no two instances can both take the last place, and the day and
// hour are the database's, never an instance's clock.
class PostgresMetadata final : public Metadata {
public:
    // Connects to `uri` and brings the schema up to date; throws when it cannot.
    PostgresMetadata(const std::string& uri, std::size_t connections);

    void addDevice(const std::string& keyHash) override;
    Device device(const std::string& keyHash) override;
    bool blockDevice(const std::string& keyHash) override;
    bool blockImageOwner(const std::string& id) override;
    Reserved reserveImage(const std::string& id, const std::string& keyHash, long long bytes,
                          long long dailyLimit, long long dailyBytes) override;
    void commitImage(const std::string& id) override;
    bool releaseImage(const std::string& id) override;
    bool hasImage(const std::string& id) override;
    std::vector<std::string> claimStranded(std::chrono::seconds age, int count) override;
    bool countsAddresses() const override { return true; }
    bool allowAddress(const std::string& kind, const std::string& bucket, long long limit) override;
    void checkReachable() override;

    // Copies a device of another store; a block there or here stays.
    void importDevice(const std::string& keyHash, bool blocked);
    // Copies a committed image of another store, whose bytes are already in
    // place, counting it towards its day's limits; false when it was there.
    bool importImage(const std::string& id, const std::string& keyHash, const std::string& day,
                     long long bytes);

    // The schema version this program makes.
    static int schemaVersion();

private:
    void upgradeSchema();

    pg::Pool m_pool;
    std::atomic<std::chrono::steady_clock::rep> m_lastSweep{0};
};
