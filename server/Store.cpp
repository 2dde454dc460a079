// SPDX-License-Identifier: GPL-3.0-or-later
#include "Store.h"

#include "AddressLimiter.h"
#include "FolderObjects.h"
#include "SqliteMetadata.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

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

} // namespace

Store::Store(std::filesystem::path dataDir)
    // The folder first: it makes and restricts the folder the database goes in.
    : m_objects(std::make_unique<FolderObjects>(dataDir)),
      m_metadata(std::make_unique<SqliteMetadata>(dataDir)) {}

Store::Store(std::unique_ptr<Metadata> metadata, std::unique_ptr<ImageObjects> objects)
    : m_objects(std::move(objects)), m_metadata(std::move(metadata)) {}

std::string Store::keyHash(const std::string& key) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(key.data(), key.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return hex(std::string(reinterpret_cast<char*>(digest), length));
}

std::string Store::registerDevice(const std::string& prefix) {
    const std::string key = prefix + base64Url(randomBytes(32));
    m_metadata->addDevice(keyHash(key));
    return key;
}

Store::Device Store::device(const std::string& key) {
    return m_metadata->device(keyHash(key));
}

bool Store::block(const std::string& key) {
    return blockHash(keyHash(key));
}

bool Store::blockHash(const std::string& hash) {
    return m_metadata->blockDevice(hash);
}

bool Store::blockImageOwner(const std::string& id) {
    return isImageId(id) && m_metadata->blockImageOwner(id);
}

Store::AddResult Store::addImage(const std::string& key, const std::string& png,
                                 long long dailyLimit, long long dailyBytes) {
    const std::string id = hex(randomBytes(16));
    switch (m_metadata->reserveImage(id, keyHash(key), static_cast<long long>(png.size()),
                                     dailyLimit, dailyBytes)) {
    case Metadata::Reserved::dailyLimit:
        return {Added::dailyLimit, {}};
    case Metadata::Reserved::dailyBytes:
        return {Added::dailyBytes, {}};
    case Metadata::Reserved::reserved:
        break;
    }
    // Whatever goes wrong from here gives the place back and leaves no bytes
    // behind; an instance killed in between leaves a reserved row that is
    // never served, and at worst an object nobody links to.
    try {
        if (m_objects->put(id, png)) {
            m_metadata->commitImage(id);
            return {Added::stored, id};
        }
    } catch (...) {
        // A commit whose answer was lost may still have made the row: its
        // bytes stay unless the row is known not to be there.
        try {
            if (m_metadata->releaseImage(id))
                m_objects->remove(id);
        } catch (...) {
        }
        throw;
    }
    m_metadata->releaseImage(id);
    return {Added::failed, {}};
}

int Store::sweepStranded(std::chrono::seconds age) {
    // A batch at a time, so that one sweep never holds a connection for long;
    // what is left waits for the next.
    constexpr int batch = 100;
    int swept = 0;
    for (const std::string& id : m_metadata->claimStranded(age, batch)) {
        // The bytes first: a row is never left pointing at nothing, and a
        // sweep cut off here leaves its claim for the next one.
        if (m_objects->remove(id) && m_metadata->releaseImage(id))
            ++swept;
    }
    return swept;
}

ImageObjects::Opened Store::openImage(const std::string& id) {
    // Only ids this store made are ever turned into a name.
    if (!isImageId(id) || !m_metadata->hasImage(id))
        return {};
    return m_objects->open(id);
}

std::optional<std::string> Store::image(const std::string& id) {
    return ImageObjects::readAll(openImage(id));
}

bool Store::allowAddress(const std::string& kind, const std::string& address, long long limit) {
    if (limit <= 0 || !m_metadata->countsAddresses())
        return true;
    return m_metadata->allowAddress(kind, AddressLimiter::bucketOf(address), limit);
}

void Store::checkReachable() {
    m_metadata->checkReachable();
    m_objects->checkReachable();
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
