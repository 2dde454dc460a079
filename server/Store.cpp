#include "Store.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(count)) != 1)
        throw std::runtime_error("no random bytes from the system");
    return bytes;
}

std::string hex(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string base64Url(const std::string& bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (const unsigned char c : bytes) {
        bits = (bits << 8) | c;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += alphabet[(bits >> count) & 63];
        }
    }
    if (count > 0)
        out += alphabet[(bits << (6 - count)) & 63];
    return out;
}

std::string sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return hex(std::string(reinterpret_cast<char*>(digest), length));
}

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
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const std::string& text) {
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

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Writes all of `bytes` to a new file readable by the owner only, and syncs it.
bool writeSynced(const std::filesystem::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    const bool synced = done == bytes.size() && ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// A rename is only durable once the folder that holds the name is synced.
bool syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

Store::Store(std::filesystem::path dataDir) : m_dataDir(std::move(dataDir)) {
    std::error_code error;
    std::filesystem::create_directories(m_dataDir / "images", error);
    if (error)
        throw std::runtime_error("cannot create " + (m_dataDir / "images").string() + ": " +
                                 error.message());
    // Keys' hashes and other people's images: for the service's user alone.
    for (const auto& folder : {m_dataDir, m_dataDir / "images"}) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
        if (error)
            throw std::runtime_error("cannot restrict " + folder.string() + ": " + error.message());
    }
    const std::string file = (m_dataDir / "tavik-upload.sqlite3").string();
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
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw std::runtime_error("cannot open " + file + ": " + message);
    }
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
    exec("CREATE INDEX IF NOT EXISTS images_by_device_day ON images (key_hash, day)");
    exec("CREATE INDEX IF NOT EXISTS images_by_day ON images (day)");
}

Store::~Store() {
    sqlite3_close(m_db);
}

void Store::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

std::string Store::registerDevice(const std::string& prefix) {
    const std::string key = prefix + base64Url(randomBytes(32));
    const std::lock_guard lock(m_mutex);
    Statement(m_db, "INSERT INTO devices (key_hash, created) VALUES (?1, ?2)")
        .bind(1, sha256Hex(key))
        .bind(2, unixTime())
        .step();
    return key;
}

Store::Device Store::device(const std::string& key) {
    const std::lock_guard lock(m_mutex);
    Statement query(m_db, "SELECT blocked FROM devices WHERE key_hash = ?1");
    query.bind(1, sha256Hex(key));
    if (!query.step())
        return Device::unknown;
    return query.integer(0) ? Device::blocked : Device::active;
}

bool Store::block(const std::string& key) {
    return blockHash(sha256Hex(key));
}

bool Store::blockHash(const std::string& keyHash) {
    const std::lock_guard lock(m_mutex);
    Statement(m_db, "UPDATE devices SET blocked = 1 WHERE key_hash = ?1").bind(1, keyHash).step();
    return sqlite3_changes(m_db) > 0;
}

bool Store::blockImageOwner(const std::string& id) {
    if (!isImageId(id))
        return false;
    const std::lock_guard lock(m_mutex);
    Statement(m_db, "UPDATE devices SET blocked = 1 WHERE key_hash = "
                    "(SELECT key_hash FROM images WHERE id = ?1)")
        .bind(1, id)
        .step();
    return sqlite3_changes(m_db) > 0;
}

Store::AddResult Store::addImage(const std::string& key, const std::string& png,
                                 long long dailyLimit, long long dailyBytes) {
    const std::string keyHash = sha256Hex(key);
    const std::string day = utcDay();
    const std::string id = hex(randomBytes(16));
    const auto size = static_cast<long long>(png.size());
    {
        // Counting and reserving happen together, so parallel uploads cannot
        // slip past a limit while their files are being written.
        const std::lock_guard lock(m_mutex);
        if (dailyLimit > 0) {
            Statement count(m_db, "SELECT COUNT(*) FROM images WHERE key_hash = ?1 AND day = ?2");
            count.bind(1, keyHash).bind(2, day).step();
            if (count.integer(0) + m_pendingByDevice[keyHash] >= dailyLimit) {
                if (m_pendingByDevice[keyHash] == 0)
                    m_pendingByDevice.erase(keyHash);
                return {Added::dailyLimit, {}};
            }
        }
        if (dailyBytes > 0) {
            Statement sum(m_db, "SELECT COALESCE(SUM(bytes), 0) FROM images WHERE day = ?1");
            sum.bind(1, day).step();
            if (sum.integer(0) + m_pendingBytes + size > dailyBytes) {
                if (m_pendingByDevice[keyHash] == 0)
                    m_pendingByDevice.erase(keyHash);
                return {Added::dailyBytes, {}};
            }
        }
        ++m_pendingByDevice[keyHash];
        m_pendingBytes += size;
    }

    // Written beside its final name, synced, renamed and the folder synced:
    // only then does the row make the id servable, so a crash at any point
    // leaves at worst a file nobody links to, never a link to half a file.
    const std::filesystem::path target = imagePath(id);
    std::filesystem::path partial = target;
    partial += ".partial";
    bool stored = writeSynced(partial, png);
    std::error_code error;
    if (stored)
        std::filesystem::rename(partial, target, error);
    stored = stored && !error && syncFolder(target.parent_path());

    const std::lock_guard lock(m_mutex);
    if (--m_pendingByDevice[keyHash] == 0)
        m_pendingByDevice.erase(keyHash);
    m_pendingBytes -= size;
    if (stored) {
        try {
            Statement(m_db, "INSERT INTO images (id, key_hash, day, created, bytes) "
                            "VALUES (?1, ?2, ?3, ?4, ?5)")
                .bind(1, id)
                .bind(2, keyHash)
                .bind(3, day)
                .bind(4, unixTime())
                .bind(5, size)
                .step();
            return {Added::stored, id};
        } catch (const std::runtime_error&) {
        }
    }
    std::filesystem::remove(partial, error);
    std::filesystem::remove(target, error);
    return {Added::failed, {}};
}

std::optional<std::filesystem::path> Store::imageFile(const std::string& id) {
    // Only names this store made are ever turned into a path.
    if (!isImageId(id))
        return std::nullopt;
    const std::lock_guard lock(m_mutex);
    Statement query(m_db, "SELECT 1 FROM images WHERE id = ?1");
    if (!query.bind(1, id).step())
        return std::nullopt;
    return imagePath(id);
}

std::optional<std::string> Store::image(const std::string& id) {
    const auto file = imageFile(id);
    if (!file)
        return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

bool Store::isImageId(const std::string& id) {
    if (id.size() != 32)
        return false;
    for (const char c : id) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::filesystem::path Store::imagePath(const std::string& id) const {
    return m_dataDir / "images" / (id + ".png");
}
