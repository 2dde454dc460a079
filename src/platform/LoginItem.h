// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// Whether the program starts on its own when the user logs in. Changes are
// made at once and can fail; the state is always read back from the system,
// never remembered here.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    // Whether the program is set to start at login now.
    virtual bool isEnabled() const = 0;
    // Nothing when the change was made; otherwise why not, in words a user
    // can act on (for example the file that could not be written).
    virtual std::optional<QString> enable() = 0;
    virtual std::optional<QString> disable() = 0;
};
