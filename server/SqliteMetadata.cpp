// SPDX-License-Identifier: GPL-3.0-or-later
#include "SqliteMetadata.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace {

// Keeps devices and committed images as SQLite rows, and images still being uploaded as
// reservations in memory. An image passes through reserveImage, which checks the day's limits
// against rows plus reservations, and then either commitImage, which turns the reservation into a
// row, or releaseImage, which drops it. One mutex guards the connection and the reservation maps,
// so a check and the change that follows it act as one step. SQL runs through a small statement
// wrapper that turns SQLite errors into exceptions.
std::string utcDay() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
    return day;
}

long long unixTime() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One prepared statement, finalized on every path out.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        // On failure SQLite leaves the statement null, so throwing here, where the destructor will
        // not run, leaks nothing.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the call.
        sqlite3_bind_text(m_stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, long long number) {
        sqlite3_bind_int64(m_stmt, index, number);
        return *this;
    }
    // True while there is a row.
    bool step() {
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
        return rc == SQLITE_ROW;
    }
    long long integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::string text(int column) const {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        // A NULL column gives a null pointer and becomes an empty string. The length is read after
        // the text, since fetching the text may convert the value and change its size.
        return bytes ? std::string(bytes, std::size_t(sqlite3_column_bytes(m_stmt, column)))
                     : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace

SqliteMetadata::SqliteMetadata(const std::filesystem::path& dataDir) {
    const std::string file = (dataDir / "tavik-upload.sqlite3").string();
    // Made 0600 before SQLite opens it: its -wal and -shm files copy the mode.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("cannot create " + file);
    }
    ::close(fd);
    if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close. A failed open
        // usually still yields a handle that must be closed; it is null only when memory for it
        // ran out.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw std::runtime_error("cannot open " + file + ": " + message);
    }
    // Waits up to five seconds for another connection's lock instead of failing at once; set first
    // so that the statements below wait too.
    sqlite3_busy_timeout(m_db, 5000);
    exec("PRAGMA journal_mode = WAL");
    exec("CREATE TABLE IF NOT EXISTS devices ("
         " key_hash TEXT PRIMARY KEY,"
         " blocked INTEGER NOT NULL DEFAULT 0,"
         " created INTEGER NOT NULL)");
    exec("CREATE TABLE IF NOT EXISTS images ("
         " id TEXT PRIMARY KEY,"
         " key_hash TEXT NOT NULL,"
         " day TEXT NOT NULL,"
         " created INTEGER NOT NULL,"
         " bytes INTEGER NOT NULL)");
    // Serves the per-device count in reserveImage; the index on day alone serves its sum of bytes.
    exec("CREATE INDEX IF NOT EXISTS images_by_device_day ON images (key_hash, day)");
    exec("CREATE INDEX IF NOT EXISTS images_by_day ON images (day)");
}

SqliteMetadata::~SqliteMetadata() {
    sqlite3_close(m_db);
}

void SqliteMetadata::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

// A hash that is already registered breaks the primary key, so step() throws. New devices start
// unblocked by the column's default.
void SqliteMetadata::addDevice(const std::string& keyHash) {
    const std::lock_guard lock(m_mutex);
    Statement(m_db, "INSERT INTO devices (key_hash, created) VALUES (?1, ?2)")
        .bind(1, keyHash)
        .bind(2, unixTime())
        .step();
}

Metadata::Device SqliteMetadata::device(const std::string& keyHash) {
    const std::lock_guard lock(m_mutex);
    Statement query(m_db, "SELECT blocked FROM devices WHERE key_hash = ?1");
    query.bind(1, keyHash);
    if (!query.step())
        return Device::unknown;
    return query.integer(0) ? Device::blocked : Device::active;
}

bool SqliteMetadata::blockDevice(const std::string& keyHash) {
    const std::lock_guard lock(m_mutex);
    Statement(m_db, "UPDATE devices SET blocked = 1 WHERE key_hash = ?1").bind(1, keyHash).step();
    // Counts the rows matched, not those altered: blocking a device twice returns true both times,
    // and false means the hash is unknown. The lock keeps another statement from changing the
    // count in between.
    return sqlite3_changes(m_db) > 0;
}

// Finds owners through committed rows only; for an id that is merely reserved or unknown the
// subquery is NULL, nothing matches and the result is false.
bool SqliteMetadata::blockImageOwner(const std::string& id) {
    const std::lock_guard lock(m_mutex);
    Statement(m_db, "UPDATE devices SET blocked = 1 WHERE key_hash = "
                    "(SELECT key_hash FROM images WHERE id = ?1)")
        .bind(1, id)
        .step();
    return sqlite3_changes(m_db) > 0;
}

Metadata::Reserved SqliteMetadata::reserveImage(const std::string& id, const std::string& keyHash,
                                                long long bytes, long long dailyLimit,
                                                long long dailyBytes) {
    const std::string day = utcDay();
    // Counting and reserving happen together, so parallel uploads cannot
    // slip past a limit while their bytes are being stored.
    const std::lock_guard lock(m_mutex);
    // A limit of zero or less switches its check off. With a limit of 3, two rows and one
    // reservation give 2 + 1 >= 3, so a further image is refused.
    if (dailyLimit > 0) {
        Statement count(m_db, "SELECT COUNT(*) FROM images WHERE key_hash = ?1 AND day = ?2");
        count.bind(1, keyHash).bind(2, day).step();
        const auto reserved = m_reservedByDevice.find(keyHash);
        if (count.integer(0) + (reserved == m_reservedByDevice.end() ? 0 : reserved->second) >=
            dailyLimit)
            return Reserved::dailyLimit;
    }
    if (dailyBytes > 0) {
        Statement sum(m_db, "SELECT COALESCE(SUM(bytes), 0) FROM images WHERE day = ?1");
        sum.bind(1, day).step();
        // The new image counts too, and reaching the limit exactly is allowed: with a limit of
        // 1000, 700 stored and 200 reserved, 100 more bytes fit but 101 do not.
        if (sum.integer(0) + m_reservedBytes + bytes > dailyBytes)
            return Reserved::dailyBytes;
    }
    m_reserved[id] = {keyHash, day, bytes};
    ++m_reservedByDevice[keyHash];
    m_reservedBytes += bytes;
    return Reserved::reserved;
}

void SqliteMetadata::forget(const std::string& id) {
    const auto reservation = m_reserved.find(id);
    if (reservation == m_reserved.end())
        return;
    // Entries that reach zero are erased, so the map holds only devices with uploads under way.
    if (--m_reservedByDevice[reservation->second.keyHash] == 0)
        m_reservedByDevice.erase(reservation->second.keyHash);
    m_reservedBytes -= reservation->second.bytes;
    m_reserved.erase(reservation);
}

void SqliteMetadata::commitImage(const std::string& id) {
    const std::lock_guard lock(m_mutex);
    const auto reservation = m_reserved.find(id);
    if (reservation == m_reserved.end())
        throw std::runtime_error("no image " + id + " is reserved");
    // A copy, because forget() erases the entry. The row keeps the day of the reservation, so an
    // upload that crosses midnight counts towards the day it was checked against.
    const Reservation taken = reservation->second;
    // Dropped before the insert, so the image is not counted twice; if the insert throws, the
    // reservation is already gone.
    forget(id);
    Statement(m_db, "INSERT INTO images (id, key_hash, day, created, bytes) "
                    "VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, id)
        .bind(2, taken.keyHash)
        .bind(3, taken.day)
        .bind(4, unixTime())
        .bind(5, taken.bytes)
        .step();
}

// True means that no row exists, so the caller may delete the image's bytes. It also works for an
// id without a reservation, as after a failed commit.
bool SqliteMetadata::releaseImage(const std::string& id) {
    const std::lock_guard lock(m_mutex);
    forget(id);
    Statement query(m_db, "SELECT 1 FROM images WHERE id = ?1");
    return !query.bind(1, id).step();
}

bool SqliteMetadata::hasImage(const std::string& id) {
    const std::lock_guard lock(m_mutex);
    Statement query(m_db, "SELECT 1 FROM images WHERE id = ?1");
    return query.bind(1, id).step();
}

void SqliteMetadata::forEachDevice(
    const std::function<void(const std::string& keyHash, bool blocked)>& visit) {
    // Held through the whole walk and not recursive, so `visit` must not call back into this
    // object.
    const std::lock_guard lock(m_mutex);
    Statement rows(m_db, "SELECT key_hash, blocked FROM devices ORDER BY key_hash");
    while (rows.step())
        visit(rows.text(0), rows.integer(1) != 0);
}

void SqliteMetadata::forEachImage(const std::function<void(const ImageRow&)>& visit) {
    const std::lock_guard lock(m_mutex);
    Statement rows(m_db, "SELECT id, key_hash, day, bytes FROM images ORDER BY id");
    while (rows.step())
        visit({rows.text(0), rows.text(1), rows.text(2), rows.integer(3)});
}
