// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The bytes of the images, by id. One back-end keeps them as files in a
// folder, another as objects in an S3 bucket. Safe to use from the server's
// worker threads.
class ImageObjects {
public:
    virtual ~ImageObjects() = default;

    // True once all of `bytes` are durably stored under `id`; a false or a
    // throw leaves nothing that could be served as the image.
    virtual bool put(const std::string& id, const std::string& bytes) = 0;
    // True when no bytes are left under `id` (none were there, or they went).
    virtual bool remove(const std::string& id) = 0;

    struct Opened {
        enum class Outcome { found, missing, unavailable };
        Outcome outcome = Outcome::missing;
        int fd = -1; // found: the caller owns it and closes it
        std::uint64_t size = 0;
    };
    virtual Opened open(const std::string& id) = 0;
    // Throws StoreUnavailable (Metadata.h) when the bytes cannot be reached.
    virtual void checkReachable() {}

    // All the bytes of an opened image, its descriptor closed; nothing when
    // it was not found or could not be read whole.
    static std::optional<std::string> readAll(Opened opened);
};
