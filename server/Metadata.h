// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

// A store that cannot be reached just now (down, slow, every connection busy):
// the request is answered 503 and may be tried again; the service stays up.
class StoreUnavailable final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The rows of the service: devices (by their key's SHA-256 in hex), images and
// what counts towards the limits. One back-end keeps them in SQLite for one
// machine, another in PostgreSQL for several instances at once; both must
// keep every promise below, which the contract tests hold them to. Safe to
// use from the server's worker threads.
class Metadata {
public:
    virtual ~Metadata() = default;

    enum class Device { unknown, active, blocked };
    virtual void addDevice(const std::string& keyHash) = 0;
    virtual Device device(const std::string& keyHash) = 0;
    // False when no device has that hash.
    virtual bool blockDevice(const std::string& keyHash) = 0;
    // Blocks the device that uploaded image `id`; false for an unknown image.
    virtual bool blockImageOwner(const std::string& id) = 0;

    enum class Reserved { reserved, dailyLimit, dailyBytes };
    // Takes a place for image `id` of `bytes` bytes unless the device already
    // has `dailyLimit` images today (UTC), reserved ones included, or everyone
    // together `dailyBytes` bytes; 0 means no limit. A reserved image counts
    // towards the limits but is not served until commitImage().
    virtual Reserved reserveImage(const std::string& id, const std::string& keyHash,
                                  long long bytes, long long dailyLimit, long long dailyBytes) = 0;
    // Makes a reserved image servable; throws when it could not.
    virtual void commitImage(const std::string& id) = 0;
    // Gives a reserved image's place back; a committed image is left alone.
    // True when `id` is not committed afterwards, so its bytes may go.
    virtual bool releaseImage(const std::string& id) = 0;
    // True for a committed image.
    virtual bool hasImage(const std::string& id) = 0;

    // Up to `count` reserved images older than `age` by the rows' own clock:
    // uploads whose instance died between taking the place and committing.
    // Each is claimed: no other sweep takes it for the next five minutes (then
    // one that was cut off is taken up again), and it can no longer be
    // committed, so its bytes may go before releaseImage() gives its place
    // back. Reservations that cannot outlive their process
    // are never stranded: none.
    virtual std::vector<std::string> claimStranded(std::chrono::seconds age, int count) {
        (void)age;
        (void)count;
        return {};
    }

    // True when the per-address hourly limits must be counted here, as
    // several instances share them; one instance counts them in memory.
    virtual bool countsAddresses() const { return false; }
    // When counted here: true when `bucket` may act once more under `limit`
    // in this hour of `kind` ("registrations", "uploads"); the act is counted.
    virtual bool allowAddress(const std::string& kind, const std::string& bucket, long long limit) {
        (void)kind;
        (void)bucket;
        (void)limit;
        return true;
    }
    // Throws StoreUnavailable when the rows cannot be reached.
    virtual void checkReachable() {}
};
