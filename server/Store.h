// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ImageObjects.h"
#include "Metadata.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// Devices and images of the service, over two back-ends: the rows (Metadata)
// and the images' bytes (ImageObjects). By default both live in one folder:
// an SQLite database ("tavik-upload.sqlite3") and the PNG files under
// "images/". Device keys are stored only as SHA-256 hashes; they are long
// random strings, so a plain hash is enough to make a stolen database useless
// for uploading. Safe to use from the server's worker threads.
class Store final {
public:
    // SQLite and files in `dataDir`. Throws std::runtime_error when the folder
    // or the database cannot be opened.
    explicit Store(std::filesystem::path dataDir);
    Store(std::unique_ptr<Metadata> metadata, std::unique_ptr<ImageObjects> objects);

    using Device = Metadata::Device;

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
    // a limit of 0 means none. The place is taken first, the bytes stored
    // durably next, and only then is the id made servable, so an id handed
    // out always serves the whole image; a failed store gives the place back.
    AddResult addImage(const std::string& key, const std::string& png, long long dailyLimit,
                       long long dailyBytes = 0);

    // Gives back the places of uploads whose instance died between taking
    // the place and committing the image, at least `age` ago, and removes
    // whatever bytes they left; several instances may sweep at once, each
    // image is swept by one. `age` must be longer than any upload takes to
    // store its bytes: one still storing then fails, unanswered, rather than
    // leave a row without an object. The number of places given back.
    int sweepStranded(std::chrono::seconds age);

    // An image of ours, opened; `missing` for an id that is not one of ours.
    ImageObjects::Opened openImage(const std::string& id);
    // The bytes of a stored image; nothing for an id that is not one of ours.
    std::optional<std::string> image(const std::string& id);

    // The per-address hourly limits: true when `address`'s bucket may act once
    // more; always true when they are counted in memory instead.
    bool countsAddresses() const { return m_metadata->countsAddresses(); }
    bool allowAddress(const std::string& kind, const std::string& address, long long limit);

    // Throws StoreUnavailable when either back-end cannot be reached.
    void checkReachable();

    static bool isImageId(const std::string& id);
    static std::string keyHash(const std::string& key);

private:
    std::unique_ptr<ImageObjects> m_objects;
    std::unique_ptr<Metadata> m_metadata;
};
