#pragma once

#include <filesystem>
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

    enum class Added { stored, dailyLimit, failed };
    struct AddResult {
        Added outcome = Added::failed;
        std::string id;
    };
    // Stores `png` for the device unless it already stored `dailyLimit` images
    // today (UTC); a limit of 0 means none.
    AddResult addImage(const std::string& key, const std::string& png, long long dailyLimit);

    // The bytes of a stored image; nothing for an id that is not one of ours.
    std::optional<std::string> image(const std::string& id);

    static bool isImageId(const std::string& id);

private:
    std::filesystem::path imagePath(const std::string& id) const;
    void exec(const char* sql);

    std::filesystem::path m_dataDir;
    sqlite3* m_db = nullptr;
    std::mutex m_mutex;
};
