// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "installation/UpdaterFeed.h"

#include <QVersionNumber>

// What a check found, as the user is told it.
struct UpdateCheckResult {
    enum class Kind {
        newer,           // `release` is newer than the running copy
        upToDate,        // the feed names this version or an older one
        failed,          // the feed could not be read or was refused
        noFeed,          // no feed address is set, so there is nothing to ask
        managedBySystem, // installed by the package manager, which updates it
    };
    Kind kind = Kind::failed;
    std::optional<Release> release;
    QVersionNumber current;
    QString detail; // why a check failed, for the log
};

// How the outcome of a check reaches the user.
class UpdateNotices {
public:
    virtual ~UpdateNotices() = default;
    // A check on the program's own schedule found a newer version: a gentle
    // word that takes nothing over.
    virtual void remind(const UpdateCheckResult& result) = 0;
    // The outcome of a check the user asked for, whatever it was.
    virtual void answer(const UpdateCheckResult& result) = 0;
};
