// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>

// Status messages shown by the desktop's notification service in place of a
// toast window of Tavik's own. Wayland lets no window decline the keyboard,
// and KWin and Mutter give it to every new window: a toast window would take
// it from whatever the user types into, for as long as it shows.
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    // Shows `message` (plain text), replacing the message shown before; the
    // desktop may keep it up for `duration` or for a time of its own.
    virtual void show(const QString& message, std::chrono::milliseconds duration) = 0;
    // Takes the message shown down, if it is still up.
    virtual void close() = 0;
};
