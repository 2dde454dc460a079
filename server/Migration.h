// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iosfwd>

class ImageObjects;
class PostgresMetadata;
class SqliteMetadata;

struct MigrationCounts {
    long long devices = 0;
    long long copied = 0;       // images whose bytes and row were copied now
    long long alreadyThere = 0; // images a run before copied
    long long failed = 0;       // images whose bytes could not be read, stored or verified
};

// Copies a one-machine service (rows in SQLite, images in a folder) into a
// cluster's database and object store. Each image's bytes are stored and
// read back before its row is made, so a run that is interrupted leaves
// nothing served half-made, and the next run takes up where it stopped.
// The source is only read. Progress goes to `log`.
MigrationCounts migrate(SqliteMetadata& fromRows, ImageObjects& fromObjects,
                        PostgresMetadata& toRows, ImageObjects& toObjects, std::ostream& log);
