// SPDX-License-Identifier: GPL-3.0-or-later
#include "Migration.h"

#include "ImageObjects.h"
#include "PostgresMetadata.h"
#include "SqliteMetadata.h"

#include <ostream>
#include <string>

// Walks the source's devices, then its images, and counts what became of each. An image passes
// from the old store through memory to the new one, and its row comes last, so a failure on the
// way only skips that image.
MigrationCounts migrate(SqliteMetadata& fromRows, ImageObjects& fromObjects,
                        PostgresMetadata& toRows, ImageObjects& toObjects, std::ostream& log) {
    MigrationCounts counts;
    fromRows.forEachDevice([&](const std::string& keyHash, bool blocked) {
        toRows.importDevice(keyHash, blocked);
        ++counts.devices;
    });
    fromRows.forEachImage([&](const SqliteMetadata::ImageRow& row) {
        // A row in the target proves that the bytes were stored and verified before, so a second
        // run does not copy them again.
        if (toRows.hasImage(row.id)) {
            ++counts.alreadyThere;
            return;
        }
        const auto bytes = ImageObjects::readAll(fromObjects.open(row.id));
        if (!bytes || static_cast<long long>(bytes->size()) != row.bytes) {
            log << "image " << row.id << ": its file is missing or not whole; left out\n";
            ++counts.failed;
            return;
        }
        // Comparing with `bytes` also catches a failed read, since nothing never equals a string.
        if (!toObjects.put(row.id, *bytes) ||
            ImageObjects::readAll(toObjects.open(row.id)) != bytes) {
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
