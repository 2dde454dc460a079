#include "Migration.h"

#include "ImageObjects.h"
#include "PostgresMetadata.h"
#include "SqliteMetadata.h"

#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

// All of an opened image's bytes, or nothing when it cannot be read whole.
std::optional<std::string> readAll(ImageObjects::Opened opened) {
    if (opened.outcome != ImageObjects::Opened::Outcome::found)
        return std::nullopt;
    std::string bytes(opened.size, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(opened.fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    ::close(opened.fd);
    if (done != bytes.size())
        return std::nullopt;
    return bytes;
}

} // namespace

MigrationCounts migrate(SqliteMetadata& fromRows, ImageObjects& fromObjects,
                        PostgresMetadata& toRows, ImageObjects& toObjects, std::ostream& log) {
    MigrationCounts counts;
    fromRows.forEachDevice([&](const std::string& keyHash, bool blocked) {
        toRows.importDevice(keyHash, blocked);
        ++counts.devices;
    });
    fromRows.forEachImage([&](const SqliteMetadata::ImageRow& row) {
        if (toRows.hasImage(row.id)) {
            ++counts.alreadyThere;
            return;
        }
        const auto bytes = readAll(fromObjects.open(row.id));
        if (!bytes || static_cast<long long>(bytes->size()) != row.bytes) {
            log << "image " << row.id << ": its file is missing or not whole; left out\n";
            ++counts.failed;
            return;
        }
        if (!toObjects.put(row.id, *bytes) || readAll(toObjects.open(row.id)) != bytes) {
            log << "image " << row.id << ": the object store did not keep its bytes; left out\n";
            ++counts.failed;
            return;
        }
        if (toRows.importImage(row.id, row.keyHash, row.day, row.bytes))
            ++counts.copied;
        else
            ++counts.alreadyThere;
    });
    return counts;
}
