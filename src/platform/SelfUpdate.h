// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeping the program up to date. On Linux this only tells the user that a
// newer version exists: downloading and installing are left to the user or to
// the system's package manager.
class SelfUpdate {
public:
    virtual ~SelfUpdate() = default;

    // Begins the checks the program makes on its own schedule. Called once.
    virtual void start() = 0;
    // A check the user asked for; its outcome is always shown.
    virtual void checkNow() = 0;
};
