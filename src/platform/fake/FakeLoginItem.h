// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/LoginItem.h"

// A login item in memory. With `refusal` set, every change fails with that
// reason and the state stays as it was.
class FakeLoginItem final : public LoginItem {
public:
    bool isEnabled() const override { return enabled; }
    std::optional<QString> enable() override { return change(true); }
    std::optional<QString> disable() override { return change(false); }

    bool enabled = false;
    std::optional<QString> refusal;
    int changes = 0;

private:
    std::optional<QString> change(bool on) {
        ++changes;
        if (refusal)
            return refusal;
        enabled = on;
        return std::nullopt;
    }
};
