// SPDX-License-Identifier: GPL-3.0-or-later
#include "PostgresMetadata.h"

#include <stdexcept>
#include <string>

namespace {

// Each step upgrades the schema from the version before it; steps are only
// ever appended.
const char* const schemaSteps[] = {
    // 1
    "CREATE TABLE devices ("
    " key_hash text PRIMARY KEY,"
    " blocked boolean NOT NULL DEFAULT false,"
    " created timestamptz NOT NULL DEFAULT now());"
    // `committed` turns true once the image's bytes are stored; before that
    // the row holds its place in the limits and is never served.
    "CREATE TABLE images ("
    " id text PRIMARY KEY,"
    " key_hash text NOT NULL,"
    " day date NOT NULL,"
    " created timestamptz NOT NULL DEFAULT now(),"
    " bytes bigint NOT NULL,"
    " committed boolean NOT NULL DEFAULT false);"
    "CREATE INDEX images_reserved ON images (created) WHERE NOT committed;"
    "CREATE TABLE device_days ("
    " key_hash text NOT NULL,"
    " day date NOT NULL,"
    " images integer NOT NULL,"
    " PRIMARY KEY (key_hash, day));"
    "CREATE TABLE service_days ("
    " day date PRIMARY KEY,"
    " bytes bigint NOT NULL);"
    "CREATE TABLE address_hours ("
    " kind text NOT NULL,"
    " bucket text NOT NULL,"
    " hour timestamptz NOT NULL,"
    " acts integer NOT NULL,"
    " PRIMARY KEY (kind, bucket, hour));",
    // 2: when a sweep claimed a reserved image whose upload died with its
    // instance; a claimed image is never committed.
    "ALTER TABLE images ADD COLUMN swept timestamptz;",
    // 3: an image's place taken in one statement. The device's counter is
    // raised only while under its limit, the day's bytes only while under
    // theirs, and the image's row inserted only when both were; a device
    // counter raised for an image that then finds the day's bytes used up
    // falls back. The rows it raises stay locked until it commits, so two
    // instances can never both take the last place; being one statement, it
    // commits without a round trip to the instance in between, and without
    // waiting for the log's flush: every upload of the day raises the same
    // row of the day's bytes, which would otherwise be held through each
    // flush. Nothing acknowledged depends on that flush: the image's commit
    // after its bytes are stored waits for its own, which carries this one's
    // log with it; a reservation lost in a crash takes its counters with it,
    // and its commit then fails, unanswered. Measured on 16 clients, fsync on,
    // a flush of 0.13 ms (bench/upload_day_row.sh): 264 reservations a second
    // as a transaction of three round trips that waits for the flush, 864
    // without the wait, 2,186 as this function. The day is the database's.
    "CREATE FUNCTION tavik_reserve(p_id text, p_key text, p_bytes bigint, p_limit bigint,"
    "                              p_day_bytes bigint) RETURNS integer AS $$\n"
    "DECLARE\n"
    "    d date := (now() AT TIME ZONE 'UTC')::date;\n"
    "BEGIN\n"
    "    PERFORM set_config('synchronous_commit', 'off', true);\n"
    "    INSERT INTO device_days AS c (key_hash, day, images) VALUES (p_key, d, 1)\n"
    "        ON CONFLICT (key_hash, day) DO UPDATE SET images = c.images + 1\n"
    "        WHERE p_limit = 0 OR c.images < p_limit;\n"
    "    IF NOT FOUND THEN\n"
    "        RETURN 1;\n"
    "    END IF;\n"
    "    INSERT INTO service_days AS s (day, bytes)\n"
    "        SELECT d, p_bytes WHERE p_day_bytes = 0 OR p_bytes <= p_day_bytes\n"
    "        ON CONFLICT (day) DO UPDATE SET bytes = s.bytes + p_bytes\n"
    "        WHERE p_day_bytes = 0 OR s.bytes + p_bytes <= p_day_bytes;\n"
    "    IF NOT FOUND THEN\n"
    "        UPDATE device_days SET images = images - 1 WHERE key_hash = p_key AND day = d;\n"
    "        RETURN 2;\n"
    "    END IF;\n"
    "    INSERT INTO images (id, key_hash, day, bytes) VALUES (p_id, p_key, d, p_bytes);\n"
    "    RETURN 0;\n"
    "END\n"
    "$$ LANGUAGE plpgsql;",
};

// Held while the schema is read and upgraded, so that instances starting
// together take turns and only the first applies a step.
constexpr const char* schemaLock = "7461766975706c64"; // any number of our own

constexpr const char* releaseSql =
    "WITH gone AS (DELETE FROM images WHERE id = $1 AND NOT committed"
    "  RETURNING key_hash, day, bytes),"
    " device AS (UPDATE device_days c SET images = c.images - 1 FROM gone"
    "  WHERE c.key_hash = gone.key_hash AND c.day = gone.day RETURNING 1),"
    " service AS (UPDATE service_days s SET bytes = s.bytes - gone.bytes FROM gone"
    "  WHERE s.day = gone.day RETURNING 1)"
    " SELECT NOT EXISTS (SELECT 1 FROM images WHERE id = $1 AND committed)";

// The oldest reservations past `age` that no sweep claimed in the last five
// minutes (one that did was cut off itself); rows that another sweep or a
// commit holds just now are passed over.
constexpr const char* claimSql =
    "UPDATE images SET swept = now() WHERE id IN ("
    "  SELECT id FROM images WHERE NOT committed"
    "  AND created < now() - make_interval(secs => $1::double precision)"
    "  AND (swept IS NULL OR swept < now() - interval '5 minutes')"
    "  ORDER BY created LIMIT $2::integer FOR UPDATE SKIP LOCKED)"
    " AND NOT committed RETURNING id";

constexpr const char* addressSql =
    "INSERT INTO address_hours AS a (kind, bucket, hour, acts)"
    " VALUES ($1, $2, date_trunc('hour', now()), 1)"
    " ON CONFLICT (kind, bucket, hour) DO UPDATE SET acts = a.acts + 1"
    " WHERE a.acts < $3::integer RETURNING acts";

// Closed hours are dropped now and then by whichever instance gets there.
constexpr auto sweepEvery = std::chrono::minutes(5);

// A caller waits this long for a connection before hearing 503.
constexpr auto poolWait = std::chrono::milliseconds(2000);

} // namespace

PostgresMetadata::PostgresMetadata(const std::string& uri, std::size_t connections)
    : m_pool(uri, connections, poolWait) {
    upgradeSchema();
}

int PostgresMetadata::schemaVersion() {
    return int(std::size(schemaSteps));
}

void PostgresMetadata::upgradeSchema() {
    auto connection = m_pool.acquire();
    // A session lock: it goes with the session should this process die.
    connection->exec(std::string("SELECT pg_advisory_lock(x'") + schemaLock + "'::bigint)");
    try {
        connection->exec("CREATE TABLE IF NOT EXISTS tavik_schema (version integer NOT NULL)");
        const pg::Result found = connection->exec("SELECT version FROM tavik_schema");
        int version = 0;
        if (found.rows() == 0)
            connection->exec("INSERT INTO tavik_schema (version) VALUES (0)");
        else
            version = int(found.integer(0, 0));
        if (version > schemaVersion())
            throw std::runtime_error("the database's schema (version " + std::to_string(version) +
                                     ") is newer than this program's (" +
                                     std::to_string(schemaVersion()) + ")");
        for (; version < schemaVersion(); ++version) {
            connection->exec("BEGIN");
            connection->exec(schemaSteps[version]);
            connection->exec("UPDATE tavik_schema SET version = $1", {std::to_string(version + 1)});
            connection->exec("COMMIT");
        }
    } catch (...) {
        // Left in a failed transaction, the connection is dropped, and the
        // lock with its session.
        if (connection->isUsable())
            connection->exec(std::string("SELECT pg_advisory_unlock(x'") + schemaLock +
                             "'::bigint)");
        throw;
    }
    connection->exec(std::string("SELECT pg_advisory_unlock(x'") + schemaLock + "'::bigint)");
}

void PostgresMetadata::addDevice(const std::string& keyHash) {
    m_pool.acquire()->exec("INSERT INTO devices (key_hash) VALUES ($1)", {keyHash}, "add_device");
}

Metadata::Device PostgresMetadata::device(const std::string& keyHash) {
    const pg::Result found = m_pool.acquire()->exec(
        "SELECT blocked FROM devices WHERE key_hash = $1", {keyHash}, "device");
    if (found.rows() == 0)
        return Device::unknown;
    return found.boolean(0, 0) ? Device::blocked : Device::active;
}

bool PostgresMetadata::blockDevice(const std::string& keyHash) {
    return m_pool.acquire()
               ->exec("UPDATE devices SET blocked = true WHERE key_hash = $1 RETURNING 1",
                      {keyHash}, "block_device")
               .rows() > 0;
}

bool PostgresMetadata::blockImageOwner(const std::string& id) {
    return m_pool.acquire()
               ->exec("UPDATE devices SET blocked = true"
                      " WHERE key_hash = (SELECT key_hash FROM images WHERE id = $1) RETURNING 1",
                      {id}, "block_image_owner")
               .rows() > 0;
}

Metadata::Reserved PostgresMetadata::reserveImage(const std::string& id, const std::string& keyHash,
                                                  long long bytes, long long dailyLimit,
                                                  long long dailyBytes) {
    // Schema step 3 says how, and why as one statement.
    const pg::Result taken =
        m_pool.acquire()->exec("SELECT tavik_reserve($1, $2, $3::bigint, $4::bigint, $5::bigint)",
                               {id, keyHash, std::to_string(bytes), std::to_string(dailyLimit),
                                std::to_string(dailyBytes)},
                               "reserve_image");
    switch (taken.integer(0, 0)) {
    case 0:
        return Reserved::reserved;
    case 1:
        return Reserved::dailyLimit;
    default:
        return Reserved::dailyBytes;
    }
}

void PostgresMetadata::commitImage(const std::string& id) {
    if (m_pool.acquire()
            ->exec("UPDATE images SET committed = true WHERE id = $1 AND swept IS NULL"
                   " RETURNING 1",
                   {id}, "commit_image")
            .rows() == 0)
        throw std::runtime_error("no image " + id + " is reserved");
}

bool PostgresMetadata::releaseImage(const std::string& id) {
    return m_pool.acquire()->exec(releaseSql, {id}, "release_image").boolean(0, 0);
}

std::vector<std::string> PostgresMetadata::claimStranded(std::chrono::seconds age, int count) {
    const pg::Result claimed = m_pool.acquire()->exec(
        claimSql, {std::to_string(age.count()), std::to_string(count)}, "claim_stranded");
    std::vector<std::string> ids;
    for (int row = 0; row < claimed.rows(); ++row)
        ids.push_back(claimed.text(row, 0));
    return ids;
}

bool PostgresMetadata::hasImage(const std::string& id) {
    return m_pool.acquire()
               ->exec("SELECT 1 FROM images WHERE id = $1 AND committed", {id}, "has_image")
               .rows() > 0;
}

bool PostgresMetadata::allowAddress(const std::string& kind, const std::string& bucket,
                                    long long limit) {
    auto connection = m_pool.acquire();
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    auto last = m_lastSweep.load();
    if (now - last > std::chrono::steady_clock::duration(sweepEvery).count() &&
        m_lastSweep.compare_exchange_strong(last, now))
        connection->exec("DELETE FROM address_hours WHERE hour < date_trunc('hour', now())", {},
                         "sweep_addresses");
    return connection->exec(addressSql, {kind, bucket, std::to_string(limit)}, "allow_address")
               .rows() > 0;
}

void PostgresMetadata::importDevice(const std::string& keyHash, bool blocked) {
    m_pool.acquire()->exec(
        "INSERT INTO devices AS d (key_hash, blocked) VALUES ($1, $2::boolean)"
        " ON CONFLICT (key_hash) DO UPDATE SET blocked = d.blocked OR $2::boolean",
        {keyHash, blocked ? "true" : "false"}, "import_device");
}

bool PostgresMetadata::importImage(const std::string& id, const std::string& keyHash,
                                   const std::string& day, long long bytes) {
    // The counters rise only with a row that is new, so a copy run twice
    // counts each image once.
    return m_pool.acquire()
               ->exec("WITH image AS (INSERT INTO images (id, key_hash, day, bytes, committed)"
                      "  VALUES ($1::text, $2::text, $3::date, $4::bigint, true)"
                      "  ON CONFLICT (id) DO NOTHING RETURNING key_hash, day, bytes),"
                      " device AS (INSERT INTO device_days AS c (key_hash, day, images)"
                      "  SELECT key_hash, day, 1 FROM image"
                      "  ON CONFLICT (key_hash, day) DO UPDATE SET images = c.images + 1),"
                      " service AS (INSERT INTO service_days AS s (day, bytes)"
                      "  SELECT day, bytes FROM image"
                      "  ON CONFLICT (day) DO UPDATE SET bytes = s.bytes + excluded.bytes)"
                      " SELECT count(*) FROM image",
                      {id, keyHash, day, std::to_string(bytes)}, "import_image")
               .integer(0, 0) == 1;
}

void PostgresMetadata::checkReachable() {
    m_pool.acquire()->exec("SELECT 1", {}, "ping");
}
