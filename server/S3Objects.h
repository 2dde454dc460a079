// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ImageObjects.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Images as objects "<prefix><id>.png" of a private S3 bucket, addressed by
// path, requests signed with Signature V4. The bucket is never exposed: the
// instances fetch and serve each image themselves, so a block holds at once.
// Connections are kept alive and reused.
class S3Objects final : public ImageObjects {
public:
    struct Location {
        std::string endpoint; // https://host[:port], or http:// on loopback
        std::string region;
        std::string bucket;
        std::string prefix; // empty, or ending in '/'
    };
    // The keys come from the environment and are never written anywhere.
    // `maxBytes` bounds what one fetch may bring; fetched images wait in
    // unnamed files of `spoolDir` while they are sent.
    S3Objects(Location location, std::string accessKey, std::string secretKey,
              std::uint64_t maxBytes, std::filesystem::path spoolDir);
    ~S3Objects() override;

    bool put(const std::string& id, const std::string& bytes) override;
    bool remove(const std::string& id) override;
    Opened open(const std::string& id) override;
    void checkReachable() override;

    // "s3://BUCKET[/PREFIX]" into `location`'s bucket and prefix; false when malformed.
    static bool parseUrl(const std::string& url, Location& location);
    // True for an https endpoint, or http on a loopback address.
    static bool isAllowedEndpoint(const std::string& endpoint);

private:
    class Handle;
    std::unique_ptr<Handle> take();
    void giveBack(std::unique_ptr<Handle> handle);
    std::string url(const std::string& id) const;

    const Location m_location;
    const std::string m_credentials; // "access:secret", for libcurl alone
    const std::string m_signing;     // libcurl's Signature V4 provider string
    const std::uint64_t m_maxBytes;
    const std::filesystem::path m_spoolDir;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Handle>> m_idle;
};
