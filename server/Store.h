#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

// Devices and images of the service, kept in one folder: an SQLite database
// ("tavik-upload.sqlite3") and the PNG files under "images/". Device keys are
// stored only as SHA-256 hashes; they are long random strings, so a plain hash
// is enough to make a stolen database useless for uploading. Safe to use from
// the server's worker threads.
class Store final {
public:
    // Throws std::runtime_error when the folder or the database cannot be opened.
    explicit Store(std::filesystem::path dataDir);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    enum class Device { unknown, active, blocked };

    // A fresh device key: `prefix` then 43 characters from the system's CSPRNG.
    std::string registerDevice(const std::string& prefix);
    Device device(const std::string& key);
    // False when the key is unknown.
    bool block(const std::string& key);
    // The same by the key's SHA-256 in lower-case hex, for an operator who never
    // sees keys; false when no device has it.
    bool blockHash(const std::string& keyHash);
    // Blocks the device that uploaded image `id`; false for an unknown image.
    bool blockImageOwner(const std::string& id);

    enum class Added { stored, dailyLimit, dailyBytes, failed };
    struct AddResult {
        Added outcome = Added::failed;
        std::string id;
    };
    // Stores `png` for the device unless it already stored `dailyLimit` images
    // today (UTC), or everyone together already stored `dailyBytes` bytes today;
    // a limit of 0 means none. The file is on disk, synced, before its row
    // exists, so an id handed out always serves the whole image.
    AddResult addImage(const std::string& key, const std::string& png, long long dailyLimit,
                       long long dailyBytes = 0);

    // The bytes of a stored image; nothing for an id that is not one of ours.
    std::optional<std::string> image(const std::string& id);
    // The file of a stored image; nothing for an id that is not one of ours.
    std::optional<std::filesystem::path> imageFile(const std::string& id);

    static bool isImageId(const std::string& id);

private:
    std::filesystem::path imagePath(const std::string& id) const;
    void exec(const char* sql);

    std::filesystem::path m_dataDir;
    sqlite3* m_db = nullptr;
    std::mutex m_mutex;
    // Uploads whose file is being written and whose row is not in yet; they
    // count towards the limits already.
    std::map<std::string, long long> m_pendingByDevice;
    long long m_pendingBytes = 0;
};
